// Application.Run over the USER32 backend: how the loop starts and ends, and
// the dialog keys it hands to the form. Terminate cannot be undone, so each
// case runs in a process of its own (see CMakeLists.txt).

#include <vector>

#include "native_window.h"

namespace {

using RunTest = NativeFormTest;

TEST_F(RunTest, TerminatedBeforeRunReturnsAtOnceWithoutShowingTheForm) {
  Application.Terminate();
  Application.Run();
  EXPECT_FALSE(form->Visible());
}

TEST_F(RunTest, TheCloseBoxOfTheMainFormEndsRunAndLeavesTheWindowToTheForm) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  Application.Run();
  EXPECT_TRUE(Application.Terminated());
  EXPECT_NE(IsWindow(window), FALSE) << "the window goes with the form, not with WM_CLOSE";
}

// Tab moves from the first focused button (buQuit) to the next in tab order,
// buOpenConnection, and Space there presses it. A close queued behind the
// keys ends the loop whatever happens to them.
TEST_F(RunTest, TabAndSpaceWorkTheButtons) {
  struct Press {
    TObject* sender;
    bool focused;
  };
  std::vector<Press> presses;
  TButton* target = form->buOpenConnection;
  target->OnClick = [&presses, target](TObject* Sender) { presses.push_back({Sender, target->Focused()}); };

  PostMessageA(button("buQuit"), WM_KEYDOWN, VK_TAB, 0x000F0001);
  PostMessageA(button("buQuit"), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001));
  PostMessageA(button("buOpenConnection"), WM_KEYDOWN, VK_SPACE, 0x00390001);
  PostMessageA(button("buOpenConnection"), WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0390001));
  PostMessageA(window, WM_CLOSE, 0, 0);
  Application.Run();

  ASSERT_EQ(presses.size(), 1U);
  EXPECT_EQ(presses[0].sender, target);
  EXPECT_TRUE(presses[0].focused) << "Tab did not move the focus to buOpenConnection";
}

}  // namespace
