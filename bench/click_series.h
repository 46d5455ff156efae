#pragma once
// Clicks timed one by one to the byte they bring, and a burst of clicks sent
// as fast as XTest takes them. Each counts what the line brought that its
// clicks did not ask for: a figure is only as good as its bytes.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "click_figures.h"
#include "pty.h"
#include "x_session.h"

namespace qm47::bench {

// Reads the line until nothing has come for `quiet`; throws
// std::runtime_error when it does not go quiet within `limit`. What came.
std::string DrainLine(const device::Pty& port, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));

// `count` clicks at `at` (on the screen), each timed from the XFlush that
// sends its press and release to the moment its byte is read on the pty's
// master. The next click goes once the byte is there and, with a
// `spacing`, no sooner than that after the one before (a person's pace).
TimedSeries ClickToByte(desktop::XSession& screen, const device::Pty& port, desktop::Point at, std::size_t count,
                        std::chrono::milliseconds spacing = std::chrono::milliseconds(0));

// `count` one-byte write(2)s to `portPath` (the pty's slave), each timed to
// its read on the master.
TimedSeries WriteToByte(const std::string& portPath, const device::Pty& port, std::size_t count);

// `count` clicks taking turns between `first` and `second`, sent without
// waiting for anything, while a thread reads every byte that comes.
// `expected` is the byte each click should bring, by turn.
BurstResult Burst(desktop::XSession& screen, const device::Pty& port, desktop::Point first, desktop::Point second,
                  std::string_view expected, std::size_t count);

}  // namespace qm47::bench
