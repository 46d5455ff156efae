#pragma once
// Where the main window opens on screens of several sizes, with no window
// manager to move it, the same for both builds: its outer window (the client
// area the X server shows and the frame the program allows around it,
// ProgramSession::Frame) at the designed 196,578 where all
// of it fits, else moved the least distance that puts all of it on the
// screen. Each test program instantiates the suite with its own session
// (shared_cases.h).

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <tuple>

#include "program_session.h"

namespace qm47::test {

struct Screen {
  const char* name;
  desktop::ScreenSize size;
  desktop::WindowGeometry outer;  // where the window is to be
};

inline void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

inline constexpr std::array kScreens{Screen{"Sxga1280x1024", {1280, 1024}, {196, 578, 308, 210}},
                                     Screen{"Laptop1366x768", {1366, 768}, {196, 558, 308, 210}},
                                     Screen{"Netbook1024x600", {1024, 600}, {196, 390, 308, 210}},
                                     Screen{"Vga640x480", {640, 480}, {196, 270, 308, 210}}};

class MainWindowOn : public testing::TestWithParam<std::tuple<SessionMaker, Screen>> {};

}  // namespace qm47::test
