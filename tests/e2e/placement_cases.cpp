#include "placement_cases.h"

namespace qm47::test {
namespace {

TEST_P(MainWindowOn, ScreenIsWhollyVisibleAndMovedTheLeast) {
  const auto& [program, screen] = GetParam();
  const auto session = program.start(screen.size);
  const desktop::WindowGeometry shown = session->ShownScreen();
  ASSERT_EQ(shown.width, screen.size.width);
  ASSERT_EQ(shown.height, screen.size.height);

  // The client area sits in that frame, and the frame where it is to be.
  const auto client = session->ClientArea();
  ASSERT_TRUE(client);
  const FrameThickness frame = session->Frame();
  EXPECT_EQ(client->x - frame.left, screen.outer.x);
  EXPECT_EQ(client->y - frame.top, screen.outer.y);
  EXPECT_EQ(client->width + frame.left + frame.right, screen.outer.width);
  EXPECT_EQ(client->height + frame.top + frame.bottom, screen.outer.height);
  EXPECT_LE(client->y + client->height + frame.bottom, shown.height) << "the bottom edge is off the screen";
  // Where the program has a frame of its own, that frame is there too.
  if (const auto outer = session->OuterRectangle()) {
    EXPECT_EQ(outer->x, screen.outer.x);
    EXPECT_EQ(outer->y, screen.outer.y);
    EXPECT_EQ(outer->width, screen.outer.width);
    EXPECT_EQ(outer->height, screen.outer.height);
    EXPECT_LE(outer->y + outer->height, shown.height) << "the bottom edge of its frame is off the screen";
  }

  // The bottom row of buttons can be reached.
  EXPECT_EQ(session->Quit(), 0) << "the click on buQuit did not reach it";
}

}  // namespace
}  // namespace qm47::test
