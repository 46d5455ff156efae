// The end of a session over the POSIX signals and a pipe the loop watches:
// - WatchForEndingSignals: SIGTERM (logout, shutdown, kill), SIGHUP (its
//   terminal closed), SIGINT (Ctrl-C), and every other signal whose default
//   is to end the program and that it may catch (SIGQUIT, SIGUSR1, SIGALRM,
//   SIGPWR, the real-time signals, ...) end the program as Quit does
// - EndingRequested, for code that runs outside the loop's dispatch
//
// The loop ends, main returns, and the exit handlers give the port back,
// lock file and exclusive mode included, which the system's own clean-up of
// a killed process leaves behind. The handler only wakes the loop through a
// pipe that the loop watches; everything else happens in the loop. A signal
// that the program was started with ignored (nohup, a background job) stays
// ignored, and one that another layer handles stays its own. On Windows none
// of this is needed: the system closes a dead process's handles, and with
// them the port.

#include "session_end.h"

#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <forms.h>

#include "poll_with_deadline.h"

namespace qm47::vcl::qt {

namespace {

// Those whose default ends the program without a fault of its own; the
// crash signals (SIGSEGV, SIGABRT, ...) are the file calls' (crash_release).
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                                  SIGPWR,  SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGXCPU, SIGXFSZ};

// The pipe is made once and never closed: a signal may come at any moment
// until the process is gone, and its byte must never land in a descriptor
// that has since been given to another file. Non-blocking at both ends: a
// full pipe has told the loop already, and an empty one is read to the end.
// The handler can reach nothing but plain globals.
int wakeRead = -1;
volatile sig_atomic_t wakeWrite = -1;

void WakeTheLoop(int /*signal*/) {
  const int savedErrno = errno;
  const char byte = 0;
  static_cast<void>(::write(wakeWrite, &byte, 1));
  errno = savedErrno;
}

bool TakeWakeUps() {
  bool woken = false;
  char bytes[64];
  while (::read(wakeRead, bytes, sizeof bytes) > 0) woken = true;
  return woken;
}

void EndAsQuitDoes() {
  if (TakeWakeUps()) Application.Terminate();
}

// Whoever started us with a signal ignored meant it: nohup for SIGHUP, a
// shell's background job for SIGINT. One with a handler already is another
// layer's own (the file calls' wait signal, SIGRTMIN+3). A logout's SIGTERM
// is always taken, so that the port is given back.
bool LeftAsItIs(int signal) {
  if (signal == SIGTERM) return false;
  struct sigaction current{};
  return ::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
         current.sa_handler != SIG_DFL;
}

void Take(int signal, const struct sigaction& action) {
  if (!LeftAsItIs(signal)) ::sigaction(signal, &action, nullptr);
}

}  // namespace

void WatchForEndingSignals() {
  if (wakeRead >= 0) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default: they end us at once
  wakeRead = ends[0];
  wakeWrite = ends[1];

  // Freed with the QApplication, its parent.
  auto* notifier = new QSocketNotifier(wakeRead, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] { EndAsQuitDoes(); });

  struct sigaction action{};
  action.sa_handler = WakeTheLoop;
  sigemptyset(&action.sa_mask);
  // The loop's own waits restart; a write's poll returns early whatever
  // this says, and then goes on waiting within its time limit.
  action.sa_flags = SA_RESTART;
  for (const int signal : kEndingSignals) Take(signal, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Take(signal, action);
}

bool EndingRequested() {
  if (wakeRead < 0) return false;
  pollfd wake{.fd = wakeRead, .events = POLLIN, .revents = 0};
  if (qm47::posix::PollWithDeadline(wake, std::chrono::steady_clock::now()) != 1) return false;
  EndAsQuitDoes();
  return true;
}

}  // namespace qm47::vcl::qt
