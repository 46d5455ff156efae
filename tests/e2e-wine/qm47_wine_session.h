#pragma once
// QM47.exe as a user meets it under Wine: on an X server of its own, run by
// scripts/wine-run in a mount namespace with no serial port, its COM1 either
// a pty whose other end the test holds or not there at all.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "program_session.h"
#include "pty.h"
#include "qm47_session.h"  // the main window's title, the same on both platforms
#include "x_session.h"
#include "xvfb.h"

namespace qm47::test {

inline constexpr std::string_view kWineMessageBoxTitle = "Qm47";  // QM47.exe's application title
// Generous: the first program of a run may wait while the prefix is made
// (about 10 s) or while another run's COM1 mapping is taken down.
inline constexpr auto kWineWindowTimeout = std::chrono::seconds(90);
inline constexpr auto kWineExitTimeout = std::chrono::seconds(10);

enum class Com1 {
  Device,     // mapped to a pty the session holds
  Unplugged,  // mapped to a path with no device: Wine opens it, writes fail
  Missing,    // no mapping and no serial port in /dev: opening COM1 fails
};

// A control of a window as Windows sees it (tests/e2e-wine/window_text.cpp).
struct Control {
  std::string className;
  bool visible = false;
  bool showsIcon = false;
  int x = 0, y = 0, width = 0, height = 0;  // client pixels of its window
  std::string text;
};

// `command` run by scripts/wine-run with the test run's prefix.
// `device` is the pty's slave for Com1::Device and unused otherwise.
std::vector<std::string> UnderWine(Com1 com1, const std::string& device, const std::vector<std::string>& command);

// How the program is run, where a case asks for more than the usual.
struct WineRunOptions {
  std::string program;           // a copy of QM47.exe, instead of the one under test
  std::string wineDebug;         // Wine's debug channels (WINEDEBUG), instead of none
  bool keepErrorOutput = false;  // for Program().ErrorOutput(), instead of showing it
};

class Qm47WineSession : public XProgramSession {
 public:
  // Starts the X server and the program; the main window is shown on return.
  explicit Qm47WineSession(Com1 com1 = Com1::Device, desktop::ScreenSize screen = desktop::kDefaultScreen,
                           const WineRunOptions& options = WineRunOptions());

  desktop::XSession& Screen() override { return screen_; }
  desktop::Process& Program() { return *program_; }
  desktop::XWindow MainWindow() const override { return mainWindow_; }

  void Click(const ButtonPlace& button) override;
  // For Com1::Device only.
  std::string BytesReceived() override;
  std::optional<desktop::XWindow> WaitForMessageBox(std::chrono::milliseconds timeout = kWineWindowTimeout) override;
  std::optional<int> WaitForExit() override;
  // The main window's, as OuterRectangleOf has it; never none, as Windows
  // always has one (throws when window-text.exe cannot tell it).
  std::optional<desktop::WindowGeometry> OuterRectangle() override;
  // Windows' own, read from the main window's outer and client rectangles
  // (it differs between Wine releases; throws when window-text.exe cannot
  // tell it).
  FrameThickness Frame() override;
  // The controls of the shown top-level window captioned `title`; empty
  // when there is none.
  std::vector<Control> ControlsOf(std::string_view title);
  // That window's outer rectangle, frame included, as Windows has it.
  std::optional<desktop::WindowGeometry> OuterRectangleOf(std::string_view title);

 private:
  // window-text.exe's lines on stderr (`arguments` before the title).
  std::vector<std::string> WindowText(const std::vector<std::string>& arguments);

  Com1 com1_;
  desktop::Xvfb xvfb_;
  desktop::XSession screen_;
  std::optional<device::Pty> device_;
  std::unique_ptr<desktop::Process> program_;
  desktop::XWindow mainWindow_ = 0;
};

// QM47.exe, for the cases both builds share.
extern const SessionMaker kQm47Exe;

}  // namespace qm47::test
