// What reaches the device for each click when COM1 is a pty mapped by Wine:
// nothing before the port is open, one byte per click after, and again after
// closing and opening anew; and a message for each send that fails.

#include <gtest/gtest.h>

#include <algorithm>

#include "qm47_wine_session.h"

namespace qm47::e2e {
namespace {

TEST(WineSending, ButtonsBeforeOpenSendNothing) {
  Qm47WineSession session;
  session.click(buSendX);
  session.click(buSendY);
  session.click(buCloseConnection);
  EXPECT_EQ(session.bytesReceived(), "");
  EXPECT_FALSE(session.messageBox(kQuietPeriod)) << "a disabled button must not try to send";

  // The same clicks land once the port is open, so the quiet above was the
  // buttons' doing, not clicks that missed; and the Close click before did
  // not leave the port shut.
  session.click(buOpenConnection);
  session.click(buSendX);
  EXPECT_EQ(session.bytesReceived(), "X");
}

TEST(WineSending, EachClickSendsItsOneByte) {
  Qm47WineSession session;
  session.click(buOpenConnection);
  session.click(buSendX);
  session.click(buSendY);
  session.click(buSendX);
  EXPECT_EQ(session.bytesReceived(), "\x58\x59\x58");
  EXPECT_FALSE(session.messageBox(std::chrono::milliseconds(0)));
}

TEST(WineSending, CloseStopsSendingAndOpenAgainSends) {
  Qm47WineSession session;
  session.click(buOpenConnection);
  session.click(buSendX);
  EXPECT_EQ(session.bytesReceived(), "X");

  session.click(buCloseConnection);
  session.click(buSendX);
  EXPECT_EQ(session.bytesReceived(), "") << "a closed port must not be written";

  session.click(buOpenConnection);
  EXPECT_FALSE(session.messageBox(kQuietPeriod)) << "a port once closed must open again";
  session.click(buSendY);
  session.click(buSendX);
  EXPECT_EQ(session.bytesReceived(), "YX");
}

TEST(WineSending, FailedSendShowsMessageAndStaysConnected) {
  Qm47WineSession session(Com1::Unplugged);
  session.click(buOpenConnection);
  EXPECT_FALSE(session.messageBox(kQuietPeriod)) << "Wine opens a mapped COM1 even with no device behind it";

  for (const ButtonPlace* send : {&buSendX, &buSendY}) {
    SCOPED_TRACE(send->name);
    session.click(*send);
    const auto box = session.messageBox();
    ASSERT_TRUE(box) << "a write that failed must be reported";
    const auto controls = session.controlsOf(kWineMessageBoxTitle);
    EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [](const Control& control) {
      return control.visible && control.text == "Unable to send";
    }));
    session.screen().pressKey(*box, "Return");
    ASSERT_TRUE(session.screen().waitUntilNoWindow(kWineMessageBoxTitle, kWineWindowTimeout));
  }

  // A failed send leaves the connection as it was, until Close ends it...
  session.click(buCloseConnection);
  session.click(buSendX);
  EXPECT_FALSE(session.messageBox(kQuietPeriod)) << "after Close nothing must be sent";
  // ...and Open makes it again.
  session.click(buOpenConnection);
  session.click(buSendX);
  EXPECT_TRUE(session.messageBox()) << "after a new Open the send must be tried";
}

}  // namespace
}  // namespace qm47::e2e
