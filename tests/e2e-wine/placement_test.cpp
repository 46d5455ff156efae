// Where QM47.exe's window opens on screens of several sizes, with no window
// manager to move it: its outer rectangle as Windows has it (Wine draws no
// frame here, so X shows only the client area) at the designed 196,578
// where all of it fits, else moved the least distance that puts all of it
// on the screen, and the client area where that frame puts it.

#include <gtest/gtest.h>

#include "qm47_wine_session.h"
#include "row_name.h"

namespace qm47::test {
namespace {

struct Screen {
  const char* name;
  desktop::ScreenSize size;
  desktop::WindowGeometry outer;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

class WineMainWindowOn : public testing::TestWithParam<Screen> {};

TEST_P(WineMainWindowOn, ScreenIsWhollyVisibleAndMovedTheLeast) {
  Qm47WineSession session(Com1::Device, GetParam().size);
  const auto outer = session.outerRectangleOf(kMainWindowTitle);
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->x, GetParam().outer.x);
  EXPECT_EQ(outer->y, GetParam().outer.y);
  EXPECT_EQ(outer->width, GetParam().outer.width);
  EXPECT_EQ(outer->height, GetParam().outer.height);
  EXPECT_LE(outer->y + outer->height, GetParam().size.height) << "the bottom edge is off the screen";

  // The client area sits in that frame: 4-pixel borders, a 19-pixel caption.
  const auto client = session.screen().geometry(session.mainWindow());
  ASSERT_TRUE(client);
  EXPECT_EQ(client->x, GetParam().outer.x + 4);
  EXPECT_EQ(client->y, GetParam().outer.y + 23);

  session.click(buQuit);  // the bottom row of buttons can be reached
  const auto exitCode = session.program().waitFor(kWineExitTimeout);
  ASSERT_TRUE(exitCode) << "the click on buQuit did not reach it";
  EXPECT_EQ(*exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(WinePlacement, WineMainWindowOn,
                         testing::Values(Screen{"Sxga1280x1024", {1280, 1024}, {196, 578, 308, 210}},
                                         Screen{"Laptop1366x768", {1366, 768}, {196, 558, 308, 210}},
                                         Screen{"Netbook1024x600", {1024, 600}, {196, 390, 308, 210}}),
                         RowName());

}  // namespace
}  // namespace qm47::test
