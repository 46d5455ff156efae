#pragma once
// Clicks timed one by one to the byte they bring, and a burst of clicks sent
// as fast as XTest takes them. Each counts what the line brought that its
// clicks did not ask for: a figure is only as good as its bytes.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "pty.h"
#include "x_session.h"

namespace qm47::bench {

struct TimedSeries {
  std::vector<double> milliseconds;  // one per byte that came
  std::size_t lost = 0;              // clicks or writes no byte came for within a second
  std::size_t extra = 0;             // bytes beyond one per click, before, during or after the series
  bool Clean() const { return lost == 0 && extra == 0; }
};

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

struct BurstResult {
  std::size_t clicks = 0;
  std::string expected, received;
  std::size_t before = 0;     // bytes on the line before the first click: not this burst's
  double injectSeconds = 0;   // from the first click sent to the server having taken the last
  double deliverSeconds = 0;  // from the first click sent to the last byte read

  std::size_t Count(char byte) const;
  // Places where a byte follows the same byte: a doubled one, or the one between them lost.
  std::size_t Repeats() const;
  // The index of the first byte that differs from the expected sequence, or its length when none does.
  std::size_t FirstMismatch() const;
  bool Exact() const { return before == 0 && received == expected; }
  double ClicksPerSecond() const { return deliverSeconds > 0 ? static_cast<double>(clicks) / deliverSeconds : 0; }
};

// `count` clicks taking turns between `first` and `second`, sent without
// waiting for anything, while a thread reads every byte that comes.
// `expected` is the byte each click should bring, by turn.
BurstResult Burst(desktop::XSession& screen, const device::Pty& port, desktop::Point first, desktop::Point second,
                  std::string_view expected, std::size_t count);

}  // namespace qm47::bench
