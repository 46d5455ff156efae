// QM47.exe worked with the keyboard alone, as the X server delivers the keys
// to Wine: Return presses the focused button, Tab and the arrow keys move
// the focus, the arrows over the disabled buttons.

#include <gtest/gtest.h>

#include "qm47_wine_session.h"

namespace qm47::test {
namespace {

TEST(WineKeyboard, TabToOpenAndReturnOpensThePort) {
  Qm47WineSession session;
  session.screen().pressKey(session.mainWindow(), "Tab");
  session.screen().pressKey(session.mainWindow(), "Return");
  session.click(buSendX);  // enabled only once the port is open
  EXPECT_EQ(session.bytesReceived(), "X");
  EXPECT_FALSE(session.messageBox(kQuietPeriod)) << "the open must have worked";
}

// Tab order: buSendX, buSendY, buCloseConnection, buQuit, buOpenConnection.
TEST(WineKeyboard, ArrowKeysSkipTheDisabledButtons) {
  Qm47WineSession session;
  auto press = [&session](const char* key) { session.screen().pressKey(session.mainWindow(), key); };
  press("Up");  // from buQuit back over the three disabled ones, round to buOpenConnection
  press("Return");
  // Open disabled itself and passed the focus on to buSendX.
  press("Down");
  press("Return");  // buSendY
  EXPECT_EQ(session.bytesReceived(), "Y");
  press("Left");
  press("Up");  // back from buSendX over the now disabled buOpenConnection, round to buQuit
  press("Return");
  const auto exitCode = session.program().waitFor(kWineExitTimeout);
  ASSERT_TRUE(exitCode) << "Return on buQuit did not end QM47.exe";
  EXPECT_EQ(*exitCode, 0);
  EXPECT_EQ(session.bytesReceived(), "") << "buSendX was passed over, not pressed";
}

}  // namespace
}  // namespace qm47::test
