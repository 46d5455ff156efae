#include "qm47_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm47::e2e {
namespace {

// The X server the test made, whatever the test itself was started with.
ProcessOptions programEnvironment(const std::string& display) {
  ProcessOptions options;
  options.environment = {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", std::nullopt}};
  return options;
}

}  // namespace

Qm47Session::Qm47Session(device::Pty::Slave slave) : screen_(xvfb_.display()), device_(slave) {
  program_ = std::make_unique<Process>(withPrivatePort(device_.slavePath(), {QM47_PROGRAM}),
                                       programEnvironment(xvfb_.display()));
  const auto window = screen_.findWindow(kMainWindowTitle, kWindowTimeout);
  if (!window) throw std::runtime_error("the main window did not appear");
  mainWindow_ = *window;
}

void Qm47Session::click(const ButtonPlace& button) {
  SCOPED_TRACE(button.name);
  screen_.click(mainWindow_, button.x + button.width / 2, button.y + button.height / 2);
}

std::string Qm47Session::bytesReceived() {
  const auto bytes = device_.readUntilQuiet(kQuietPeriod);
  return {bytes.begin(), bytes.end()};
}

std::optional<XWindow> Qm47Session::messageBox(std::chrono::milliseconds timeout) {
  return screen_.findWindow(kMessageBoxTitle, timeout);
}

void Qm47Session::dismiss(XWindow messageBox) {
  screen_.pressKey(messageBox, "Return");
  if (!screen_.waitUntilNoWindow(kMessageBoxTitle, kWindowTimeout))
    throw std::runtime_error("the message box did not go away on Return");
}

int Qm47Session::runBeside(const std::vector<std::string>& command) {
  ProcessOptions quiet;
  quiet.captureErrorOutput = true;  // a refusal is an answer here, not news
  Process beside(inPrivatePortOf(program_->pid(), command), quiet);
  const auto exitCode = beside.waitFor(kExitTimeout);
  if (!exitCode) throw std::runtime_error("the command beside the program did not finish");
  return *exitCode;
}

}  // namespace qm47::e2e
