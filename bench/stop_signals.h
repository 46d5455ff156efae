#pragma once
// A bench stopped by Ctrl-C, a TERM or a hang-up still stops everything it
// started: the signal only notes the request, and the bench's next check
// throws StopRequested, so that it leaves through its destructors and its
// final sweep like any other failure.

#include <stdexcept>

namespace qm47::bench {

struct StopRequested : std::runtime_error {
  StopRequested() : std::runtime_error("stopped by a signal") {}
};

// Makes SIGINT, SIGTERM and SIGHUP note the request instead of ending the bench.
void noteStopSignals();
// Throws StopRequested once one of them came.
void throwIfStopRequested();

}  // namespace qm47::bench
