// What only the Linux program's ptys show of sending (the cases both builds
// share are sending_cases.h): a line that stalls and is released.

#include <gtest/gtest.h>

#include "qm47_session.h"

namespace qm47::test {
namespace {

TEST(LinuxSending, StalledLineShowsMessageAndReleasedLineSendsAgain) {
  Qm47Session session;
  session.Click(buOpenConnection);
  session.Device().Stall();
  session.Click(buSendX);

  const auto message = session.WaitForMessageBox();
  ASSERT_TRUE(message) << "a send the line never took must be reported";
  // Tied to the main window, so that a window manager keeps it above.
  EXPECT_EQ(session.Screen().TransientFor(*message), session.MainWindow());
  session.Dismiss(*message);

  session.Device().Release();
  // Whatever the stalled write left in the line comes out now; it is not
  // this test's business. What is sent after the release must arrive.
  static_cast<void>(session.BytesReceived());
  session.Click(buSendY);
  EXPECT_EQ(session.BytesReceived(), "Y");
}

}  // namespace
}  // namespace qm47::test
