#pragma once
// A bench stopped by Ctrl-C, a TERM or a hang-up stops everything it started
// and exits with 128 + the signal's number (130, 143, 129), within a second
// or so, whatever it is doing:
// - the signal notes the request, and the bench's next check throws
//   StopRequested, so that it leaves through its destructors and its final
//   sweep like any other failure; every wait of the bench is cut into short
//   slices with a check between them;
// - should it not be gone a moment later (a wait that does not check, a
//   program that will not stop), a watch thread stops what descends from
//   the bench or holds its folder in its environment, removes the folder,
//   and ends the bench with that status itself.

#include <chrono>
#include <stdexcept>
#include <string>

namespace qm47::bench {

struct StopRequested : std::runtime_error {
  explicit StopRequested(int signal);
  int signal;
};

// Makes SIGINT, SIGTERM and SIGHUP note the request instead of ending the
// bench, and starts the watch thread. Call before any other thread starts.
void NoteStopSignals();
// Throws StopRequested once one of them came.
void ThrowIfStopRequested();
bool StopWasRequested();
// The signal that came, 0 for none.
int StopSignalNumber();
// 128 + the signal that came.
int StopStatus(int signal);

// The folder the watch thread removes when it ends the bench itself; empty
// for none.
void RemoveOnStop(const std::string& folder);

// A point of the run that a test may stop it at: with QM47_BENCH_STAGE_HOOK
// set (a program, read once by NoteStopSignals), the bench runs it with the
// stage's name as its argument and waits for it to end before it goes on.
// A signal the hook sends is then noted before the bench takes another step.
void ReachStage(const std::string& name);

}  // namespace qm47::bench
