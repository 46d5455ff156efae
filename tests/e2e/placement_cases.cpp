#include "placement_cases.h"

namespace qm47::test {
namespace {

// The frame the program allows around its client area.
constexpr int kBorder = 4;
constexpr int kCaption = 19;

TEST_P(MainWindowOn, ScreenIsWhollyVisibleAndMovedTheLeast) {
  const auto& [program, screen] = GetParam();
  const auto session = program.start(screen.size);
  const desktop::WindowGeometry shown = session->ShownScreen();
  ASSERT_EQ(shown.width, screen.size.width);
  ASSERT_EQ(shown.height, screen.size.height);

  // The client area sits in that frame, and the frame where it is to be.
  const auto client = session->ClientArea();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->x - kBorder, screen.outer.x);
  EXPECT_EQ(client->y - kBorder - kCaption, screen.outer.y);
  EXPECT_EQ(client->width + 2 * kBorder, screen.outer.width);
  EXPECT_EQ(client->height + 2 * kBorder + kCaption, screen.outer.height);
  EXPECT_LE(client->y + client->height + kBorder, shown.height) << "the bottom edge is off the screen";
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
