#pragma once
// What a test does with either build of the program once it runs on an X
// server of its own with a device on its COM1: the Linux program
// (qm47_session.h) and QM47.exe under Wine (tests/e2e-wine/qm47_wine_session.h)
// each implement it, and the cases that hold for both are written once over it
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

class ProgramSession {
 public:
  ProgramSession() = default;
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;
  virtual ~ProgramSession() = default;

  virtual desktop::XSession& Screen() = 0;
  virtual desktop::XWindow MainWindow() const = 0;

  virtual void Click(const ButtonPlace& button) = 0;
  // The bytes that reached the device until the line went quiet.
  virtual std::string BytesReceived() = 0;
  // A message box, if one comes up within the timeout.
  virtual std::optional<desktop::XWindow> MessageBox(std::chrono::milliseconds timeout) = 0;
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
};

// How a suite of the cases both builds share starts the program: each test
// program instantiates the suite with its own.
struct SessionMaker {
  const char* name;  // the build, in test output
  std::function<std::unique_ptr<ProgramSession>(desktop::ScreenSize)> start;
};

inline void PrintTo(const SessionMaker& maker, std::ostream* out) { *out << maker.name; }

}  // namespace qm47::test
