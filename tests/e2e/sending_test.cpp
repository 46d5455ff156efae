// What only the Linux program's ptys show of sending (the cases both builds
// share are sending_cases.h): a line that stalls and is released.

#include <gtest/gtest.h>

#include "qm47_session.h"

namespace qm47::test {
namespace {

TEST(LinuxSending, StalledLineShowsMessageAndReleasedLineSendsAgain) {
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
}  // namespace qm47::test
