#include "keyboard_cases.h"

namespace qm47::test {
namespace {

// The window becomes active with the focus on the first button in tab order
// that takes it: buQuit, as the others before it are disabled.
TEST_P(KeyAtStart, EndsTheProgram) {
  const auto& [program, key] = GetParam();
  const auto session = program.start(desktop::kDefaultScreen);
  session->screen().pressKey(session->mainWindow(), key.keysym);
  EXPECT_EQ(session->waitForExit(), 0) << key.name << " at start did not press buQuit";
}

TEST_P(Keyboard, TabToOpenAndReturnOpensThePort) {
  press("Tab");
  press("Return");
  session->click(buSendX);  // enabled only once the port is open
  EXPECT_EQ(session->bytesReceived(), "X");
  EXPECT_FALSE(session->messageBox(kQuietPeriod)) << "the open must have worked";
}

// Tab order: buSendX, buSendY, buCloseConnection, buQuit, buOpenConnection.
TEST_P(Keyboard, ArrowKeysSkipTheDisabledButtons) {
  press("Up");  // from buQuit back over the three disabled ones, round to buOpenConnection
  press("Return");
  // Open disabled itself and passed the focus on to buSendX.
  press("Down");
  press("Return");  // buSendY
  EXPECT_EQ(session->bytesReceived(), "Y");
  press("Left");
  press("Up");  // back from buSendX over the now disabled buOpenConnection, round to buQuit
  press("Return");
  EXPECT_EQ(session->waitForExit(), 0) << "Return on buQuit did not end the program";
  EXPECT_EQ(session->bytesReceived(), "") << "buSendX was passed over, not pressed";
}

}  // namespace
}  // namespace qm47::test
