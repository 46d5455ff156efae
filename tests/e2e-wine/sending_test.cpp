// What reaches the device for each click when COM1 is a pty mapped by Wine:
// nothing before the port is open, one byte per click after, and again after
// closing and opening anew.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qm47::e2e
