#include "stop_signals.h"

#include <signal.h>

#include <atomic>

namespace qm47::bench {
namespace {

// Written by the handler, the one thing a signal may touch.
std::atomic<bool> stopRequested = false;

void noteRequest(int) { stopRequested = true; }

}  // namespace

void noteStopSignals() {
  struct sigaction action{};
  action.sa_handler = noteRequest;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void throwIfStopRequested() {
  if (stopRequested) throw StopRequested();
}

}  // namespace qm47::bench
