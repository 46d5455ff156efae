#include "qm47_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm47::test {
namespace {

// The X server the test made, whatever the test itself was started with.
desktop::ProcessOptions ProgramEnvironment(const std::string& display, const SessionOptions& session) {
  desktop::ProcessOptions options;
  options.environment = session.environment;
  options.captureErrorOutput = session.captureErrorOutput;
  options.environment.insert_or_assign("DISPLAY", display);
  options.environment.insert_or_assign("QT_QPA_PLATFORM", "xcb");
  options.environment.insert_or_assign("WAYLAND_DISPLAY", std::nullopt);
  return options;
}

}  // namespace

Qm47Session::Qm47Session(device::Pty::Slave slave) : Qm47Session(SessionOptions{slave, desktop::kDefaultScreen, {}}) {}

Qm47Session::Qm47Session(const SessionOptions& options)
    : xvfb_(options.screen),
      screen_(std::make_unique<desktop::XSession>(xvfb_.Display())),
      relay_(options.displayPath == DisplayPath::Relayed ? std::make_unique<DisplayRelay>(xvfb_.Display()) : nullptr),
      port_(options.slave) {
  std::vector<std::string> command = options.launcher;
  command.emplace_back(QM47_PROGRAM);
  program_ = std::make_unique<desktop::Process>(
      port_.Inside(command), ProgramEnvironment(relay_ ? relay_->Display() : xvfb_.Display(), options));
  const auto window = screen_->WaitForWindowTitled(kMainWindowTitle, kWindowTimeout);
  if (!window) throw std::runtime_error("the main window did not appear");
  mainWindow_ = *window;
}

void Qm47Session::Click(const ButtonPlace& button) {
  SCOPED_TRACE(button.name);
  screen_->Click(mainWindow_, button.left + button.width / 2, button.top + button.height / 2);
}

std::string Qm47Session::BytesReceived() { return port_.Device().ReceiveAll(kQuietPeriod); }

std::optional<desktop::XWindow> Qm47Session::WaitForMessageBox(std::chrono::milliseconds timeout) {
  return screen_->WaitForWindowTitled(kMessageBoxTitle, timeout);
}

const SessionMaker kQm47Program{"qm47", [](desktop::ScreenSize screen) -> std::unique_ptr<ProgramSession> {
                                  SessionOptions options;
                                  options.screen = screen;
                                  return std::make_unique<Qm47Session>(options);
                                }};

std::optional<int> Qm47Session::WaitForExit() { return program_->WaitFor(kExitTimeout); }

void Qm47Session::Dismiss(desktop::XWindow messageBox) {
  screen_->PressKey(messageBox, "Return");
  if (!screen_->WaitUntilNoWindow(kMessageBoxTitle, kWindowTimeout))
    throw std::runtime_error("the message box did not go away on Return");
}

void Qm47Session::KillDisplay() {
  screen_.reset();  // Xlib ends its process when a connection it uses breaks
  xvfb_.Stop();
}

}  // namespace qm47::test
