#include "qm47_wayland_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "file_text.h"
#include "poll_until.h"
#include "qm47_session.h"

namespace qm47::test {
namespace {

// Wayland only, and Qt's wayland plugin, whatever the test itself was
// started with: no DISPLAY to fall back on.
desktop::ProcessOptions ProgramEnvironment(const std::string& display, const std::string& runtimeFolder) {
  desktop::ProcessOptions options;
  options.environment = {{"WAYLAND_DISPLAY", display},           {"XDG_RUNTIME_DIR", runtimeFolder},
                         {"XDG_SESSION_TYPE", "wayland"},        {"QT_QPA_PLATFORM", "wayland"},
                         {"QT_WAYLAND_RECONNECT", std::nullopt}, {"DISPLAY", std::nullopt},
                         {"WAYLAND_SOCKET", std::nullopt}};
  return options;
}

// Whether every thread of the process sleeps (state S in /proc).
bool AllThreadsAsleep(pid_t pid) {
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const auto stat = posix::FileText(task.path() / "stat");
    if (!stat) continue;  // a thread that has just ended
    // The state follows the command's closing parenthesis.
    const auto state = stat->rfind(") ");
    if (state == std::string::npos || state + 2 >= stat->size() || (*stat)[state + 2] != 'S') return false;
    any = true;
  }
  return any && !error;
}

// Qt takes a window for active, and gives its first widget the focus, only
// after a round trip that follows the compositor's keyboard enter, on its
// main thread: a key that comes before goes to no widget, and nothing
// outside the program shows when it has happened. Once every thread of the
// program has slept for a few looks in a row, it has done what it had to.
bool WaitUntilIdle(pid_t pid, std::chrono::milliseconds timeout) {
  constexpr int kLooksInARow = 4;
  int asleep = 0;
  return posix::PollUntil(timeout, std::chrono::milliseconds(15), [&] {
    asleep = AllThreadsAsleep(pid) ? asleep + 1 : 0;
    return asleep >= kLooksInARow;
  });
}

}  // namespace

Qm47WaylandSession::Qm47WaylandSession(device::Pty::Slave slave)
    : compositor_(std::make_unique<desktop::HeadlessSway>()),
      // Before the program: a seat's keyboard that joins later would lose
      // the keys sent before Qt has bound it.
      desktop_(std::make_unique<desktop::WaylandSession>(*compositor_)),
      port_(slave),
      runtimeFolder_("qm47-wayland-client") {
  program_ = std::make_unique<desktop::Process>(
      port_.Inside({QM47_PROGRAM}), ProgramEnvironment(compositor_->Display(), runtimeFolder_.Path().string()));
  if (!desktop_->WaitForWindowTitled(kMainWindowTitle, kWindowTimeout))
    throw std::runtime_error("the main window did not appear");
  // As on X, where the session starts once the window is up and can be
  // worked, the keyboard included.
  if (!desktop_->WaitUntilFocused(kMainWindowTitle, kWindowTimeout)) {
    throw std::runtime_error("the main window did not get the keyboard focus");
  }
  if (!WaitUntilIdle(program_->Pid(), kWindowTimeout)) throw std::runtime_error("the program never came to rest");
}

void Qm47WaylandSession::Click(const ButtonPlace& button) {
  SCOPED_TRACE(button.name);
  desktop_->Click(kMainWindowTitle, button.left + button.width / 2, button.top + button.height / 2);
}

// The focus is moved only where it is elsewhere: each move is a keyboard
// leave and enter, and a key that comes before Qt has taken the enter in is
// lost.
void Qm47WaylandSession::PressKey(const char* keysym) {
  if (!desktop_->Focused(kMainWindowTitle)) {
    desktop_->Focus(kMainWindowTitle);
    if (!desktop_->WaitUntilFocused(kMainWindowTitle, kWindowTimeout) ||
        !WaitUntilIdle(program_->Pid(), kWindowTimeout)) {
      throw std::runtime_error("the main window did not take the keyboard focus");
    }
  }
  desktop_->PressKey(keysym);
}

void Qm47WaylandSession::RequestClose() { desktop_->RequestClose(kMainWindowTitle); }

std::string Qm47WaylandSession::BytesReceived() { return port_.Device().ReceiveAll(kQuietPeriod); }

bool Qm47WaylandSession::MessageBoxUp(std::chrono::milliseconds timeout) {
  return desktop_->WaitForWindowTitled(kMessageBoxTitle, timeout).has_value();
}

std::optional<int> Qm47WaylandSession::WaitForExit() { return program_->WaitFor(kExitTimeout); }

desktop::WindowGeometry Qm47WaylandSession::ShownScreen() { return desktop_->Output(); }

std::optional<desktop::WindowGeometry> Qm47WaylandSession::ClientArea() {
  return desktop_->WaitForWindowTitled(kMainWindowTitle, std::chrono::milliseconds(0));
}

void Qm47WaylandSession::KillCompositor(int signal) {
  desktop_.reset();
  compositor_->Kill(signal);
}

const SessionMaker kQm47OnWayland{"qm47", [](desktop::ScreenSize /*screen*/) -> std::unique_ptr<ProgramSession> {
                                    return std::make_unique<Qm47WaylandSession>();
                                  }};

}  // namespace qm47::test
