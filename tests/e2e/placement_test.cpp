// Where the main window opens on screens of several sizes, with no window
// manager to move it: its outer window (the client area the X server shows
// and the frame the program allows around it, 4-pixel borders and a
// 19-pixel caption) at the designed 196,578 where all of it fits, else moved
// the least distance that puts all of it on the screen.

#include <gtest/gtest.h>

#include "qm47_session.h"
#include "row_name.h"

namespace qm47::test {
namespace {

struct Screen {
  const char* name;
  desktop::ScreenSize size;
  desktop::WindowGeometry outer;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

class MainWindowOn : public testing::TestWithParam<Screen> {};

TEST_P(MainWindowOn, ScreenIsWhollyVisibleAndMovedTheLeast) {
  Qm47Session session(SessionOptions{device::Pty::Slave::Usable, GetParam().size, {}});
  const auto client = session.screen().geometry(session.mainWindow());
  ASSERT_TRUE(client);
  const desktop::WindowGeometry outer{client->x - 4, client->y - 23, client->width + 8, client->height + 27};
  EXPECT_EQ(outer.x, GetParam().outer.x);
  EXPECT_EQ(outer.y, GetParam().outer.y);
  EXPECT_EQ(outer.width, GetParam().outer.width);
  EXPECT_EQ(outer.height, GetParam().outer.height);

  const desktop::WindowGeometry screen = session.screen().screenGeometry();
  ASSERT_EQ(screen.width, GetParam().size.width);
  ASSERT_EQ(screen.height, GetParam().size.height);
  EXPECT_LE(outer.y + outer.height, screen.height) << "the bottom edge is off the screen";
  session.click(buQuit);  // the bottom row of buttons can be reached
  EXPECT_EQ(session.program().waitFor(kExitTimeout), 0);
}

INSTANTIATE_TEST_SUITE_P(Placement, MainWindowOn,
                         testing::Values(Screen{"Sxga1280x1024", {1280, 1024}, {196, 578, 308, 210}},
                                         Screen{"Laptop1366x768", {1366, 768}, {196, 558, 308, 210}},
                                         Screen{"Netbook1024x600", {1024, 600}, {196, 390, 308, 210}},
                                         Screen{"Vga640x480", {640, 480}, {196, 270, 308, 210}}),
                         RowName());

}  // namespace
}  // namespace qm47::test
