#pragma once
// One start of a program under the bench, timed from the moment it is
// spawned to the moment it is ready to take a click.
//
// "Ready" is what can be seen from outside: the X server reports the
// top-level window titled "QM47f1" mapped (MapNotify on the root, no window
// manager in between), and then a click on buOpenConnection followed by one
// on buSendX, injected at once and repeated every 2 ms until one is answered,
// has brought the first byte to the device's side of the port. Clicks that
// wait in the program's event queue count: they are answered when the
// program first gets to them, which is the moment it can take a click.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "pty.h"
#include "x_session.h"

namespace qm47::bench {

struct Launch {
  std::string label;
  std::vector<std::string> command;
  e2e::ProcessOptions options;
  // Empty when the spawned process is the program; otherwise the name of the
  // program's own process in the spawned group (a Windows program under Wine).
  std::string processName;
  std::chrono::milliseconds timeout;
};

// The buttons' centres in the main form's client area.
inline constexpr e2e::Point kOpenConnection{8 + 129 / 2, 8 + 25 / 2};
inline constexpr e2e::Point kSendX{8 + 75 / 2, 40 + 25 / 2};
inline constexpr e2e::Point kSendY{8 + 75 / 2, 72 + 25 / 2};

class StartedProgram {
 public:
  // Throws std::runtime_error when the program is not ready within the
  // launch's timeout (or ends), with what it wrote to stderr.
  StartedProgram(const Launch& launch, e2e::XSession& screen, device::Pty& port);
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  // Stops the program and drops the bytes its extra clicks still sent.
  ~StartedProgram();

  double mappedMilliseconds() const { return mapped_; }
  double readyMilliseconds() const { return ready_; }
  e2e::XWindow window() const { return window_; }
  // The program's own process: for its memory and libraries.
  pid_t programPid() const { return programPid_; }
  // A point of the window on the screen.
  e2e::Point onScreen(e2e::Point inWindow) const;

 private:
  e2e::XSession& screen_;
  device::Pty& port_;
  std::unique_ptr<e2e::Process> process_;
  e2e::XWindow window_ = 0;
  pid_t programPid_ = -1;
  double mapped_ = 0, ready_ = 0;
};

}  // namespace qm47::bench
