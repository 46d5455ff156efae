#include "sending_cases.h"

namespace qm47::test {
namespace {

TEST_P(Sending, ButtonsBeforeOpenSendNothing) {
  session->Click(buSendX);
  session->Click(buSendY);
  session->Click(buCloseConnection);
  EXPECT_EQ(session->BytesReceived(), "");
  EXPECT_FALSE(session->MessageBoxUp(kQuietPeriod)) << "a disabled button must not try to send";

  // The same clicks land once the port is open, so the quiet above was the
  // buttons' doing, not clicks that missed; and the Close click before did
  // not leave the port shut.
  session->Click(buOpenConnection);
  session->Click(buSendX);
  EXPECT_EQ(session->BytesReceived(), "X");
}

TEST_P(Sending, EachClickSendsItsOneByte) {
  session->Click(buOpenConnection);
  session->Click(buSendX);
  session->Click(buSendY);
  session->Click(buSendX);
  EXPECT_EQ(session->BytesReceived(), "\x58\x59\x58");
  EXPECT_FALSE(session->MessageBoxUp(std::chrono::milliseconds(0)));
  // A clean exit after the whole flow; in a sanitizer build, also no report.
  EXPECT_EQ(session->Quit(), 0);
}

TEST_P(Sending, CloseStopsSendingAndOpenAgainSends) {
  session->Click(buOpenConnection);
  session->Click(buSendX);
  EXPECT_EQ(session->BytesReceived(), "X");

  session->Click(buCloseConnection);
  session->Click(buSendX);
  EXPECT_EQ(session->BytesReceived(), "") << "a closed port must not be written";

  session->Click(buOpenConnection);
  EXPECT_FALSE(session->MessageBoxUp(kQuietPeriod)) << "a port once closed must open again";
  session->Click(buSendY);
  session->Click(buSendX);
  EXPECT_EQ(session->BytesReceived(), "YX");
}

}  // namespace
}  // namespace qm47::test
