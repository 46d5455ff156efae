// Quit and the close box end QM47.exe at once, with or without an open port,
// and at start the keyboard focus is on Quit: Space, Return and the keypad's
// Enter press it.

#include <gtest/gtest.h>

#include <functional>

#include "qm47_wine_session.h"
#include "row_name.h"

namespace qm47::test {
namespace {

struct Ending {
  const char* name;
  bool connected;
  std::function<void(Qm47WineSession&)> end;
};

// Names the row in test listings instead of its bytes.
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class WineEnding : public testing::TestWithParam<Ending> {};

TEST_P(WineEnding, ProgramEndsWithoutQuestion) {
  Qm47WineSession session;
  if (GetParam().connected) {
    session.click(buOpenConnection);
    session.click(buSendX);
    ASSERT_EQ(session.bytesReceived(), "X") << "the port must be open before ending";
  }
  GetParam().end(session);
  const auto exitCode = session.program().waitFor(kWineExitTimeout);
  ASSERT_TRUE(exitCode) << "QM47.exe still runs after " << GetParam().name;
  EXPECT_EQ(*exitCode, 0);
}

void clickQuit(Qm47WineSession& session) { session.click(buQuit); }
// WM_DELETE_WINDOW, which Wine turns into the window's close command.
void closeBox(Qm47WineSession& session) { session.screen().requestClose(session.mainWindow()); }
// The window becomes active with the focus on the first button in tab order
// that takes it: buQuit, as the others before it are disabled.
void spaceAtStart(Qm47WineSession& session) { session.screen().pressKey(session.mainWindow(), "space"); }
void returnAtStart(Qm47WineSession& session) { session.screen().pressKey(session.mainWindow(), "Return"); }
void keypadEnterAtStart(Qm47WineSession& session) { session.screen().pressKey(session.mainWindow(), "KP_Enter"); }

INSTANTIATE_TEST_SUITE_P(Endings, WineEnding,
                         testing::Values(Ending{"Quit", false, clickQuit}, Ending{"CloseBox", false, closeBox},
                                         Ending{"CloseBoxWhileConnected", true, closeBox},
                                         Ending{"SpaceAtStart", false, spaceAtStart},
                                         Ending{"ReturnAtStart", false, returnAtStart},
                                         Ending{"KeypadEnterAtStart", false, keypadEnterAtStart}),
                         RowName());

}  // namespace
}  // namespace qm47::test
