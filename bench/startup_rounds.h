#pragma once
// Start-ups run as repeated rounds: each round starts every program once,
// so that whatever else the machine does weighs on all alike, and the
// program's figure can be divided by each other's of the same round.

#include <chrono>
#include <functional>
#include <vector>

#include "pty.h"
#include "results.h"
#include "started_program.h"
#include "x_session.h"

namespace qm47::bench {

// launches.front() is the program. One untimed warm-up start of each comes
// first (caches, and Wine's prefix), with `warmUpTimeout`; a peer whose
// warm-up fails is left out as missing, any other failure there ends the
// comparison (std::runtime_error). In the rounds, the order turns by one each
// round, and a failed run leaves its round's slot empty. `portForRun` gives
// each run its device. `missing` are recorded as they are.
StartupComparison CompareStartups(const std::vector<Launch>& launches, std::vector<StartupSeries> missing,
                                  std::size_t rounds, desktop::XSession& screen,
                                  const std::function<device::Pty&()>& portForRun,
                                  std::chrono::milliseconds warmUpTimeout);

}  // namespace qm47::bench
