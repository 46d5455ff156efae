// What reaches the device for each click: nothing before the port is open,
// one byte per click after, and a message when the line does not take it.

#include <gtest/gtest.h>

#include "qm47_session.h"

namespace qm47::e2e {
namespace {

TEST(Sending, SendButtonsBeforeOpenSendNothing) {
  Qm47Session session;
  session.click(buSendX);
  session.click(buSendY);
  EXPECT_EQ(session.bytesReceived(), "");
  EXPECT_FALSE(session.messageBox(kQuietPeriod)) << "a disabled button must not try to send";

  // The same clicks land once the buttons are enabled, so the quiet above
  // was the buttons' doing, not clicks that missed.
  session.click(buOpenConnection);
  session.click(buSendX);
  EXPECT_EQ(session.bytesReceived(), "X");
}

TEST(Sending, EachClickSendsItsOneByte) {
  Qm47Session session;
  session.click(buOpenConnection);
  session.click(buSendX);
  session.click(buSendY);
  session.click(buSendX);
  EXPECT_EQ(session.bytesReceived(), "\x58\x59\x58");
  EXPECT_FALSE(session.messageBox(std::chrono::milliseconds(0)));
  // A clean exit after the whole flow; in a sanitizer build, also no report.
  session.click(buQuit);
  EXPECT_EQ(session.program().waitFor(kExitTimeout), 0);
}

TEST(Sending, StalledLineShowsMessageAndReleasedLineSendsAgain) {
  Qm47Session session;
  session.click(buOpenConnection);
  session.device().stall();
  session.click(buSendX);

  const auto message = session.messageBox();
  ASSERT_TRUE(message) << "a send the line never took must be reported";
  session.dismiss(*message);

  session.device().release();
  // Whatever the stalled write left in the line comes out now; it is not
  // this test's business. What is sent after the release must arrive.
  static_cast<void>(session.bytesReceived());
  session.click(buSendY);
  EXPECT_EQ(session.bytesReceived(), "Y");
}

}  // namespace
}  // namespace qm47::e2e
