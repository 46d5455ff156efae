#pragma once
// What a test does with either build of the program once it runs on a desktop
// of its own with a device on its COM1: the Linux program on X
// (qm47_session.h) and natively on Wayland (qm47_wayland_session.h), and
// QM47.exe under Wine (tests/e2e-wine/qm47_wine_session.h) each implement it,
// and the cases that hold for all of them are written once over it
// (sending_cases.h, keyboard_cases.h, placement_cases.h, ending_cases.h).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "designed_buttons.h"
#include "x_session.h"
#include "xvfb.h"

namespace qm47::test {

// The buttons by their place in the X window, which is the form's client area.
using ButtonPlace = DesignedButton;
inline constexpr const ButtonPlace& buSendX = kDesignedButtons[0];
inline constexpr const ButtonPlace& buSendY = kDesignedButtons[1];
inline constexpr const ButtonPlace& buCloseConnection = kDesignedButtons[2];
inline constexpr const ButtonPlace& buQuit = kDesignedButtons[3];
inline constexpr const ButtonPlace& buOpenConnection = kDesignedButtons[4];

// Long enough that a byte still on its way would have come.
inline constexpr auto kQuietPeriod = std::chrono::milliseconds(500);

// How far the outer edges of a window lie from its client area's, in pixels.
struct FrameThickness {
  int left, top, right, bottom;
};

// The Linux program's own (platform/vcl/qt/form.cpp): 4-pixel borders and
// a 19-pixel caption, as a classic Windows frame at 96 dpi, on any display.
inline constexpr FrameThickness kLinuxProgramFrame{4, 4 + 19, 4, 4};

class ProgramSession {
 public:
  ProgramSession() = default;
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;
  virtual ~ProgramSession() = default;

  virtual void Click(const ButtonPlace& button) = 0;
  // Into the main window, where the focus is, as the desktop delivers keys
  // (an X keysym name: "Return", "space").
  virtual void PressKey(const char* keysym) = 0;
  // What the main window's close box does: the program is asked to close it.
  virtual void RequestClose() = 0;
  // The bytes that reached the device until the line went quiet.
  virtual std::string BytesReceived() = 0;
  // Whether a message box comes up within the timeout.
  virtual bool MessageBoxUp(std::chrono::milliseconds timeout) = 0;
  // The program's exit code, none if it still runs after the time its
  // platform is given to end.
  virtual std::optional<int> WaitForExit() = 0;
  // Clicks buQuit; then as WaitForExit.
  std::optional<int> Quit() {
    Click(buQuit);
    return WaitForExit();
  }
  // The main window's outer rectangle, frame included, where the program
  // has one of its own to ask (QM47.exe, as Windows has it); none where X,
  // which shows the client area only, is all there is to ask.
  virtual std::optional<desktop::WindowGeometry> OuterRectangle() = 0;
  // The screen the window is on, and the main window's client area on it.
  virtual desktop::WindowGeometry ShownScreen() = 0;
  virtual std::optional<desktop::WindowGeometry> ClientArea() = 0;
  // The frame the program allows around the main window's client area: the
  // place and size of its window description are those of the outer window.
  virtual FrameThickness Frame() = 0;
};

// A session on an X server of its own (both builds under Xvfb): what the
// cases ask is answered through the display.
class XProgramSession : public ProgramSession {
 public:
  virtual desktop::XSession& Screen() = 0;
  virtual desktop::XWindow MainWindow() const = 0;
  // The message box, if one comes up within the timeout.
  virtual std::optional<desktop::XWindow> WaitForMessageBox(std::chrono::milliseconds timeout) = 0;

  void PressKey(const char* keysym) override { Screen().PressKey(MainWindow(), keysym); }
  // WM_DELETE_WINDOW, which the window's close box sends.
  void RequestClose() override { Screen().RequestClose(MainWindow()); }
  bool MessageBoxUp(std::chrono::milliseconds timeout) override { return WaitForMessageBox(timeout).has_value(); }
  desktop::WindowGeometry ShownScreen() override { return Screen().ScreenGeometry(); }
  std::optional<desktop::WindowGeometry> ClientArea() override { return Screen().Geometry(MainWindow()); }
};

// How a suite of the cases both builds share starts the program: each test
// program instantiates the suite with its own.
struct SessionMaker {
  const char* name;  // the build, in test output
  std::function<std::unique_ptr<ProgramSession>(desktop::ScreenSize)> start;
};

inline void PrintTo(const SessionMaker& maker, std::ostream* out) { *out << maker.name; }

}  // namespace qm47::test
