// The program worked with the keyboard alone, as the X server delivers the
// keys: Return and the keypad's Enter press the focused button, Tab and the
// arrow keys move the focus, the arrows over the disabled buttons.

#include <gtest/gtest.h>

#include <ostream>

#include "qm47_session.h"

namespace qm47::test {
namespace {

class KeyAtStart : public testing::TestWithParam<const char*> {};

// At start the focus is on buQuit, the first enabled button in tab order.
TEST_P(KeyAtStart, EndsTheProgram) {
  Qm47Session session;
  session.screen().pressKey(session.mainWindow(), GetParam());
  EXPECT_EQ(session.program().waitFor(kExitTimeout), 0);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyAtStart, testing::Values("Return", "KP_Enter"),
                         [](const testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

TEST(Keyboard, TabToOpenAndReturnOpensThePort) {
  Qm47Session session;
  session.screen().pressKey(session.mainWindow(), "Tab");
  session.screen().pressKey(session.mainWindow(), "Return");
  session.click(buSendX);  // enabled only once the port is open
  EXPECT_EQ(session.bytesReceived(), "X");
  EXPECT_FALSE(session.messageBox(std::chrono::milliseconds(0)));
}

// Tab order: buSendX, buSendY, buCloseConnection, buQuit, buOpenConnection.
TEST(Keyboard, ArrowKeysSkipTheDisabledButtons) {
  Qm47Session session;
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
  EXPECT_EQ(session.program().waitFor(kExitTimeout), 0);
  EXPECT_EQ(session.bytesReceived(), "") << "buSendX was passed over, not pressed";
}

}  // namespace
}  // namespace qm47::test
