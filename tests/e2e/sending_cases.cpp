#include "sending_cases.h"

namespace qm47::test {
namespace {

TEST_P(Sending, ButtonsBeforeOpenSendNothing) {
  session->click(buSendX);
  session->click(buSendY);
  session->click(buCloseConnection);
  EXPECT_EQ(session->bytesReceived(), "");
  EXPECT_FALSE(session->messageBox(kQuietPeriod)) << "a disabled button must not try to send";

  // The same clicks land once the port is open, so the quiet above was the
  // buttons' doing, not clicks that missed; and the Close click before did
  // not leave the port shut.
  session->click(buOpenConnection);
  session->click(buSendX);
  EXPECT_EQ(session->bytesReceived(), "X");
}

TEST_P(Sending, EachClickSendsItsOneByte) {
  session->click(buOpenConnection);
  session->click(buSendX);
  session->click(buSendY);
  session->click(buSendX);
  EXPECT_EQ(session->bytesReceived(), "\x58\x59\x58");
  EXPECT_FALSE(session->messageBox(std::chrono::milliseconds(0)));
  // A clean exit after the whole flow; in a sanitizer build, also no report.
  EXPECT_EQ(session->quit(), 0);
}

TEST_P(Sending, CloseStopsSendingAndOpenAgainSends) {
  session->click(buOpenConnection);
  session->click(buSendX);
  EXPECT_EQ(session->bytesReceived(), "X");

  session->click(buCloseConnection);
  session->click(buSendX);
  EXPECT_EQ(session->bytesReceived(), "") << "a closed port must not be written";

  session->click(buOpenConnection);
  EXPECT_FALSE(session->messageBox(kQuietPeriod)) << "a port once closed must open again";
  session->click(buSendY);
  session->click(buSendX);
  EXPECT_EQ(session->bytesReceived(), "YX");
}

}  // namespace
}  // namespace qm47::test
