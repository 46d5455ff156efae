// Without any COM1 (no serial port in /dev, none mapped), Open says so in a
// message box and leaves every button as it was, however the box is closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "qm47_wine_session.h"
#include "row_name.h"

namespace qm47::test {
namespace {

const Control* VisibleControl(const std::vector<Control>& controls, std::string_view className) {
  const auto found = std::find_if(controls.begin(), controls.end(), [&](const Control& control) {
    return control.visible && control.className == className && !control.text.empty();
  });
  return found == controls.end() ? nullptr : &*found;
}

long VisibleCount(const std::vector<Control>& controls, std::string_view className) {
  return std::count_if(controls.begin(), controls.end(),
                       [&](const Control& control) { return control.visible && control.className == className; });
}

struct Dismissal {
  const char* name;
  std::function<void(Qm47WineSession&, desktop::XWindow box, const Control& okButton)> dismiss;
};

// Names the row in test listings instead of its bytes.
void PrintTo(const Dismissal& dismissal, std::ostream* out) { *out << dismissal.name; }

class WineNoPort : public testing::TestWithParam<Dismissal> {};

TEST_P(WineNoPort, OpenShowsMessageAndChangesNoButton) {
  Qm47WineSession session(Com1::Missing);
  session.Click(buOpenConnection);
  const auto box = session.WaitForMessageBox();
  ASSERT_TRUE(box) << "a failed open must be reported";

  const auto controls = session.ControlsOf(kWineMessageBoxTitle);
  const Control* text = VisibleControl(controls, "Static");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "Unable to open COM1");
  EXPECT_TRUE(std::none_of(controls.begin(), controls.end(), [](const Control& c) { return c.showsIcon; }));
  ASSERT_EQ(VisibleCount(controls, "Button"), 1);
  const Control* ok = VisibleControl(controls, "Button");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text, "OK");

  // Centred on the 1280 x 1024 screen. Wine centres the framed window and X
  // shows only its client area, so the caption shifts it down a little.
  const auto place = session.Screen().Geometry(*box);
  ASSERT_TRUE(place);
  EXPECT_NEAR(place->x + place->width / 2, 640, 4);
  EXPECT_NEAR(place->y + place->height / 2, 512, 30);

  // Modal: the main window takes no click while the box is up.
  session.Click(buOpenConnection);

  GetParam().dismiss(session, *box, *ok);
  EXPECT_TRUE(session.Screen().WaitUntilNoWindow(kWineMessageBoxTitle, kWineWindowTimeout))
      << "the box must close on " << GetParam().name;
  EXPECT_FALSE(session.WaitForMessageBox(std::chrono::seconds(1)))
      << "the click on the main window while the box was up "
         "must not have opened a second one";

  // Send buttons still disabled (an enabled one would say "Unable to send"
  // first) and Open still enabled.
  session.Click(buSendX);
  session.Click(buSendY);
  session.Click(buOpenConnection);
  ASSERT_TRUE(session.WaitForMessageBox()) << "Open must still be enabled";
  const auto controlsAgain = session.ControlsOf(kWineMessageBoxTitle);
  const Control* again = VisibleControl(controlsAgain, "Static");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->text, "Unable to open COM1");
  EXPECT_TRUE(session.Program().Running());
}

INSTANTIATE_TEST_SUITE_P(Dismissals, WineNoPort,
                         testing::Values(Dismissal{"Return",
                                                   [](Qm47WineSession& s, desktop::XWindow box, const Control&) {
                                                     s.Screen().PressKey(box, "Return");
                                                   }},
                                         Dismissal{"Space", [](Qm47WineSession& s, desktop::XWindow box,
                                                               const Control&) { s.Screen().PressKey(box, "space"); }},
                                         Dismissal{"ClickOnOk",
                                                   [](Qm47WineSession& s, desktop::XWindow box, const Control& ok) {
                                                     s.Screen().Click(box, ok.x + ok.width / 2, ok.y + ok.height / 2);
                                                   }}),
                         RowName());

}  // namespace
}  // namespace qm47::test
