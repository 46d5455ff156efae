#include "keyboard_cases.h"

namespace qm47::test {
namespace {

// The window becomes active with the focus on the first button in tab order
// that takes it: buQuit, as the others before it are disabled.
TEST_P(KeyAtStart, EndsTheProgram) {
  const auto& [program, key] = GetParam();
  const auto session = program.start(desktop::kDefaultScreen);
  session->PressKey(key.keysym);
  EXPECT_EQ(session->WaitForExit(), 0) << key.name << " at start did not press buQuit";
}

TEST_P(Keyboard, TabToOpenAndReturnOpensThePort) {
  Press("Tab");
  Press("Return");
  session->Click(buSendX);  // enabled only once the port is open
  EXPECT_EQ(session->BytesReceived(), "X");
  EXPECT_FALSE(session->MessageBoxUp(kQuietPeriod)) << "the open must have worked";
}

// Tab order: buSendX, buSendY, buCloseConnection, buQuit, buOpenConnection.
TEST_P(Keyboard, ArrowKeysSkipTheDisabledButtons) {
  Press("Up");  // from buQuit back over the three disabled ones, round to buOpenConnection
  Press("Return");
  // Open disabled itself and passed the focus on to buSendX.
  Press("Down");
  Press("Return");  // buSendY
  EXPECT_EQ(session->BytesReceived(), "Y");
  Press("Left");
  Press("Up");  // back from buSendX over the now disabled buOpenConnection, round to buQuit
  Press("Return");
  EXPECT_EQ(session->WaitForExit(), 0) << "Return on buQuit did not end the program";
  EXPECT_EQ(session->BytesReceived(), "") << "buSendX was passed over, not pressed";
}

}  // namespace
}  // namespace qm47::test
