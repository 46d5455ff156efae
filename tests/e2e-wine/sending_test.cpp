// What only Wine shows of sending (the cases both builds share are
// sending_cases.h): a mapped COM1 with no device behind it opens, and then
// each send fails with a message.

#include <gtest/gtest.h>

#include <algorithm>

#include "qm47_wine_session.h"

namespace qm47::test {
namespace {

TEST(WineSending, FailedSendShowsMessageAndStaysConnected) {
  Qm47WineSession session(Com1::Unplugged);
  session.Click(buOpenConnection);
  EXPECT_FALSE(session.WaitForMessageBox(kQuietPeriod)) << "Wine opens a mapped COM1 even with no device behind it";

  for (const ButtonPlace* send : {&buSendX, &buSendY}) {
    SCOPED_TRACE(send->name);
    session.Click(*send);
    const auto box = session.WaitForMessageBox();
    ASSERT_TRUE(box) << "a write that failed must be reported";
    const auto controls = session.ControlsOf(kWineMessageBoxTitle);
    EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [](const Control& control) {
      return control.visible && control.text == "Unable to send";
    }));
    session.Screen().PressKey(*box, "Return");
    ASSERT_TRUE(session.Screen().WaitUntilNoWindow(kWineMessageBoxTitle, kWineWindowTimeout));
  }

  // A failed send leaves the connection as it was, until Close ends it...
  session.Click(buCloseConnection);
  session.Click(buSendX);
  EXPECT_FALSE(session.WaitForMessageBox(kQuietPeriod)) << "after Close nothing must be sent";
  // ...and Open makes it again.
  session.Click(buOpenConnection);
  session.Click(buSendX);
  EXPECT_TRUE(session.WaitForMessageBox()) << "after a new Open the send must be tried";
}

}  // namespace
}  // namespace qm47::test
