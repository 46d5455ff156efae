// QM47.exe's window as shipped, under its manifest (the common controls 6,
// per-monitor DPI awareness): the client area and every button where the
// window description puts them. Without a window manager the X window is the
// client area: the outer 308 x 210 at 196,578 shows as 300 x 183 at 200,601.

#include <gtest/gtest.h>

#include <algorithm>

#include "qm47_wine_session.h"

namespace qm47::test {
namespace {

TEST(WineWindow, ClientAreaAndButtonsAreAsDesigned) {
  Qm47WineSession session(Com1::Missing);
  const auto place = session.Screen().Geometry(session.MainWindow());
  ASSERT_TRUE(place);
  EXPECT_EQ(place->x, 200);
  EXPECT_EQ(place->y, 601);
  EXPECT_EQ(place->width, 300);
  EXPECT_EQ(place->height, 183);

  const auto controls = session.ControlsOf(kMainWindowTitle);
  EXPECT_EQ(controls.size(), 5U) << "the five buttons and nothing else";
  for (const DesignedButton& button : kDesignedButtons) {
    SCOPED_TRACE(button.name);
    const auto control = std::find_if(controls.begin(), controls.end(),
                                      [&](const Control& c) { return c.text == button.caption; });
    ASSERT_NE(control, controls.end());
    EXPECT_EQ(control->className, "Button");
    EXPECT_TRUE(control->visible);
    EXPECT_EQ(control->x, button.left);
    EXPECT_EQ(control->y, button.top);
    EXPECT_EQ(control->width, button.width);
    EXPECT_EQ(control->height, button.height);
  }
}

}  // namespace
}  // namespace qm47::test
