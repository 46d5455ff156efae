#pragma once
// One start of a program under the bench, timed from the moment it is
// spawned to the moment its window is mapped and, for what answers clicks,
// to the moment it is ready to take one.
//
// "Mapped" is the X server reporting the top-level window with the launch's
// title mapped (MapNotify on the root, no window manager in between).
// "Ready" follows: a click on buOpenConnection followed by one on buSendX,
// injected at once and repeated every 2 ms until one is answered, has
// brought the first byte to the device's side of the port. Clicks that wait
// in the program's event queue count: they are answered when the program
// first gets to them, which is the moment it can take a click.
//
// A start is only as good as its line: the line must be quiet before the
// spawn, and once the program has ended (its own process too, under Wine)
// and its line has gone quiet, the bytes that came may be no more than its
// clicks asked for.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "form_buttons.h"
#include "process.h"
#include "pty.h"
#include "results.h"
#include "x_session.h"

namespace qm47::bench {

struct Launch {
  std::string name, label;  // as StartupSeries has them
  Role role = Role::Floor;
  std::vector<std::string> command;
  desktop::ProcessOptions options;
  std::string title = "QM47f1";
  desktop::TitleMatch titleMatch = desktop::TitleMatch::Whole;
  // A peer is timed to its window only: it has no buttons where the form's are.
  bool answersClicks = true;
  // Empty when the spawned process is the program; otherwise the name of the
  // program's own process in the spawned group (a Windows program under Wine).
  std::string processName;
  std::chrono::milliseconds timeout{0};
  // Bytes one probe (buOpenConnection, then buSendX) may bring: the bare
  // windows' floors write on any click, the others only on buSendX.
  std::size_t bytesPerProbe = 1;
  // What a burst of clicks on buSendX and buSendY by turns brings, by turn.
  std::string burstPattern = "XY";
};

// The buttons' centres in the main form's client area.
constexpr desktop::Point CentreOf(const form_buttons::FormButton& button) {
  return {button.left + button.width / 2, button.top + button.height / 2};
}
inline constexpr desktop::Point kOpenConnection = CentreOf(form_buttons::kOpenConnection);
inline constexpr desktop::Point kSendX = CentreOf(form_buttons::kSendX);
inline constexpr desktop::Point kSendY = CentreOf(form_buttons::kSendY);

class StartedProgram {
 public:
  // Throws std::runtime_error when the program is not mapped, or not ready,
  // within the launch's timeout (or ends), with what it wrote to stderr.
  StartedProgram(const Launch& launch, desktop::XSession& screen, device::Pty& port);
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  // What End() does, without its verdict.
  ~StartedProgram();

  // Stops the program, waits until its own process is gone and its line has
  // gone quiet; throws std::runtime_error when the line brought more bytes
  // than the clicks sent so far ask for, or does not go quiet.
  void End();
  // Waits until the line is quiet, with no more bytes than the start-up's
  // clicks asked for (std::runtime_error otherwise), and hands the line
  // over: from here on, what the caller's clicks bring is theirs to count,
  // and End() allows no byte more.
  void Settle();

  // Both from the spawn; ready only for a launch that answers clicks.
  const StartupRun& Run() const { return run_; }
  // The program's own process: for its memory and libraries.
  pid_t ProgramPid() const { return programPid_; }
  // The other top-level windows it has mapped beside the one timed (a
  // first-run dialog, say), after watching for `time` more.
  std::vector<std::string> OtherWindowsWithin(std::chrono::milliseconds time);
  // A point of the window on the screen.
  desktop::Point OnScreen(desktop::Point inWindow) const;

 private:
  void CheckTheLine(std::chrono::milliseconds quiet);

  desktop::XSession& screen_;
  device::Pty& port_;
  std::unique_ptr<desktop::Process> process_;
  desktop::XWindow window_ = 0;
  pid_t programPid_ = -1;
  StartupRun run_;
  std::string label_, title_;
  desktop::TitleMatch titleMatch_;
  std::size_t bytesAllowed_ = 0, bytesCame_ = 0;
  bool ended_ = false;
};

}  // namespace qm47::bench
