#include "qm47_wine_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace qm47::test {
namespace {

desktop::ProcessOptions OnDisplay(const std::string& display, bool captureErrorOutput = false) {
  desktop::ProcessOptions options;
  // The prefix is the test run's own (UnderWine), never the caller's.
  options.environment = {{"DISPLAY", display}, {"QM47_WINEPREFIX", std::nullopt}};
  options.captureErrorOutput = captureErrorOutput;
  return options;
}

// One line of window-text's output; other lines (Wine's own chatter) are not.
std::optional<Control> ParseControl(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  if (fields.size() == 4) fields.emplace_back();  // a control without text
  if (fields.size() != 5) return std::nullopt;
  Control control;
  control.className = fields[0];
  control.visible = fields[1] == "1";
  control.showsIcon = fields[2] == "1";
  char comma = 0;
  std::istringstream place(fields[3]);
  if (!(place >> control.x >> comma >> control.y >> comma >> control.width >> comma >> control.height))
    return std::nullopt;
  control.text = fields[4];
  return control;
}

// The cross build's QM47.exe, or another build of it that a test names (the
// signing test runs the signed copy).
std::string ProgramUnderTest() {
  const char* other = std::getenv("QM47_E2E_WIN32_EXE");
  return other != nullptr && *other != '\0' ? other : QM47_WIN32_EXE;
}

}  // namespace

std::vector<std::string> UnderWine(Com1 com1, const std::string& device, const std::vector<std::string>& command) {
  std::vector<std::string> full{QM47_WINE_RUN, "--prefix", QM47_E2E_WINEPREFIX};
  // devpts names its nodes by number only, so this one never exists.
  if (com1 == Com1::Unplugged) full.insert(full.end(), {"--com1", "/dev/pts/unplugged"});
  if (com1 == Com1::Device) full.insert(full.end(), {"--com1", device});
  full.insert(full.end(), command.begin(), command.end());
  return full;
}

Qm47WineSession::Qm47WineSession(Com1 com1, desktop::ScreenSize screen, const WineRunOptions& options)
    : com1_(com1), xvfb_(screen), screen_(xvfb_.Display()) {
  if (com1 == Com1::Device) device_.emplace();
  const std::string executable = options.program.empty() ? ProgramUnderTest() : options.program;
  desktop::ProcessOptions run = OnDisplay(xvfb_.Display(), options.keepErrorOutput);
  if (!options.wineDebug.empty()) run.environment["QM47_WINEDEBUG"] = options.wineDebug;
  program_ =
      std::make_unique<desktop::Process>(UnderWine(com1, device_ ? device_->SlavePath() : "", {executable}), run);
  const auto window = screen_.WaitForWindowTitled(kMainWindowTitle, kWineWindowTimeout);
  if (!window) throw std::runtime_error("the main window did not appear");
  mainWindow_ = *window;
}

void Qm47WineSession::Click(const ButtonPlace& button) {
  SCOPED_TRACE(button.name);
  screen_.Click(mainWindow_, button.left + button.width / 2, button.top + button.height / 2);
}

std::string Qm47WineSession::BytesReceived() {
  if (!device_) throw std::logic_error("BytesReceived: this session has no device on COM1");
  return device_->ReceiveAll(kQuietPeriod);
}

std::optional<desktop::XWindow> Qm47WineSession::WaitForMessageBox(std::chrono::milliseconds timeout) {
  return screen_.WaitForWindowTitled(kWineMessageBoxTitle, timeout);
}

const SessionMaker kQm47Exe{"QM47exe", [](desktop::ScreenSize screen) -> std::unique_ptr<ProgramSession> {
                              return std::make_unique<Qm47WineSession>(Com1::Device, screen);
                            }};

std::optional<int> Qm47WineSession::WaitForExit() { return program_->WaitFor(kWineExitTimeout); }

std::optional<desktop::WindowGeometry> Qm47WineSession::OuterRectangle() {
  const auto outer = OuterRectangleOf(kMainWindowTitle);
  if (!outer) throw std::runtime_error("Windows has no outer rectangle of the main window");
  return outer;
}

FrameThickness Qm47WineSession::Frame() {
  for (const std::string& line : WindowText({"--frame", std::string(kMainWindowTitle)})) {
    FrameThickness frame{};
    char comma = 0;
    std::istringstream sides(line);
    if (sides >> frame.left >> comma >> frame.top >> comma >> frame.right >> comma >> frame.bottom) return frame;
  }
  throw std::runtime_error("Windows has no frame of the main window");
}

std::vector<std::string> Qm47WineSession::WindowText(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{QM47_WINDOW_TEXT_EXE};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // The same COM1 as the program's, or wine-run would wait to remap it.
  desktop::Process tool(UnderWine(com1_, device_ ? device_->SlavePath() : "", command),
                        OnDisplay(xvfb_.Display(), /*captureErrorOutput=*/true));
  const auto exitCode = tool.WaitFor(kWineExitTimeout);
  if (!exitCode) throw std::runtime_error("window-text did not finish");
  std::vector<std::string> lines;
  std::istringstream output(tool.ErrorOutput());
  for (std::string line; std::getline(output, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // Wine's console ends lines with CR LF
    lines.push_back(line);
  }
  return lines;
}

std::vector<Control> Qm47WineSession::ControlsOf(std::string_view title) {
  std::vector<Control> controls;
  for (const std::string& line : WindowText({std::string(title)})) {
    if (auto control = ParseControl(line)) controls.push_back(*control);
  }
  return controls;
}

std::optional<desktop::WindowGeometry> Qm47WineSession::OuterRectangleOf(std::string_view title) {
  for (const std::string& line : WindowText({"--outer", std::string(title)})) {
    desktop::WindowGeometry outer{};
    char comma = 0;
    std::istringstream place(line);
    if (place >> outer.x >> comma >> outer.y >> comma >> outer.width >> comma >> outer.height) return outer;
  }
  return std::nullopt;  // Wine's own chatter only: no such window
}

}  // namespace qm47::test
