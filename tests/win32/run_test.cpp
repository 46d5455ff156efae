// Application.Run over the USER32 backend: how the loop starts and ends, and
// the dialog keys it hands to the form. Terminate cannot be undone, so each
// case runs in a process of its own (see CMakeLists.txt).

#include <string>
#include <vector>

#include "arrow_key_cases.h"
#include "native_window.h"
#include "reference_dialog.h"
#include "row_name.h"

namespace qm47::test {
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
  target->OnClick = [&presses, target](TObject* sender) { presses.push_back({sender, target->Focused()}); };

  PostMessageA(Button("buQuit"), WM_KEYDOWN, VK_TAB, 0x000F0001);
  PostMessageA(Button("buQuit"), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001));
  PostMessageA(Button("buOpenConnection"), WM_KEYDOWN, VK_SPACE, 0x00390001);
  PostMessageA(Button("buOpenConnection"), WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0390001));
  PostMessageA(window, WM_CLOSE, 0, 0);
  Application.Run();

  ASSERT_EQ(presses.size(), 1U);
  EXPECT_EQ(presses[0].sender, target);
  EXPECT_TRUE(presses[0].focused) << "Tab did not move the focus to buOpenConnection";
}

// Key messages as the keyboard posts them to the focused control: the scan
// code in bits 16-23, bit 24 for the extended keys (the keypad's Enter, the
// arrows of the arrow block), bits 30 and 31 on release.
struct Key {
  WPARAM code;
  LPARAM scan;
  bool extended;
};
constexpr Key kReturn{VK_RETURN, 0x1C, false};
constexpr Key kKeypadEnter{VK_RETURN, 0x1C, true};
constexpr Key kUp{VK_UP, 0x48, true};
constexpr Key kDown{VK_DOWN, 0x50, true};
constexpr Key kLeft{VK_LEFT, 0x4B, true};
constexpr Key kRight{VK_RIGHT, 0x4D, true};

void PostKey(HWND control, const Key& key) {
  const LPARAM lParam = 1 | (key.scan << 16) | (key.extended ? 0x01000000 : 0);
  PostMessageA(control, WM_KEYDOWN, key.code, lParam);
  PostMessageA(control, WM_KEYUP, key.code, lParam | static_cast<LPARAM>(0xC0000000));
}

// Every button records its clicks, and whether it had the focus, instead of
// doing its work.
class KeyRunTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    for (TButton* each : form->TabOrderList()) {
      each->OnClick = [this](TObject* sender) {
        auto* clickedButton = static_cast<TButton*>(sender);
        clicks.push_back(clickedButton->Name() + (clickedButton->Focused() ? "" : " (not focused)"));
      };
    }
  }
  std::vector<std::string> clicks;
};

// At start the focus is on buQuit; Tab takes it to buOpenConnection.
TEST_F(KeyRunTest, ReturnAndTheKeypadsEnterClickTheFocusedButton) {
  PostKey(Button("buQuit"), kReturn);
  PostMessageA(Button("buQuit"), WM_KEYDOWN, VK_TAB, 0x000F0001);
  PostMessageA(Button("buQuit"), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001));
  PostKey(Button("buOpenConnection"), kKeypadEnter);
  PostKey(Button("buOpenConnection"), kReturn);
  PostMessageA(window, WM_CLOSE, 0, 0);
  Application.Run();
  EXPECT_EQ(clicks, (std::vector<std::string>{"buQuit", "buOpenConnection", "buOpenConnection"}));
}

// The arrow keys' table that every backend shares. The row's button gets
// the focus once the loop runs with the form active, and the arrow is posted
// to it as the keyboard posts it to the focused control; the focus is read
// once the loop has ended.
Key KeyOf(Arrow arrow) {
  switch (arrow) {
    case Arrow::Up:
      return kUp;
    case Arrow::Down:
      return kDown;
    case Arrow::Left:
      return kLeft;
    case Arrow::Right:
      return kRight;
  }
  return kReturn;
}

struct ArrowPress {
  HWND form;
  HWND from;
  Key key;
  bool focusedFrom;
};
ArrowPress pendingPress{};

// A thread timer's message comes only when nothing else is queued, so the
// form has been shown and made active by then.
void CALLBACK PressWhenIdle(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  SetFocus(pendingPress.from);
  pendingPress.focusedFrom = GetFocus() == pendingPress.from;
  PostKey(pendingPress.from, pendingPress.key);
  PostMessageA(pendingPress.form, WM_CLOSE, 0, 0);
}

class ArrowKeyRunTest : public RunTest, public ::testing::WithParamInterface<ArrowKeyCase> {};

TEST_P(ArrowKeyRunTest, MovesTheFocusToTheNearestEnabledButtonInTabOrder) {
  const ArrowKeyCase& row = GetParam();
  const bool connected = row.connection == Connection::Connected;
  form->buSendX->SetEnabled(connected);
  form->buSendY->SetEnabled(connected);
  form->buCloseConnection->SetEnabled(connected);
  form->buOpenConnection->SetEnabled(!connected);
  pendingPress = {window, Button(row.from), KeyOf(row.key), false};
  ASSERT_NE(SetTimer(nullptr, 0, 0, PressWhenIdle), 0U);
  Application.Run();
  ASSERT_TRUE(pendingPress.focusedFrom) << "the focus could not be put on " << row.from;
  std::string focused = "(none)";
  for (TButton* each : form->TabOrderList()) {
    if (each->Focused()) focused = each->Name();
  }
  EXPECT_EQ(focused, row.to);
}

INSTANTIATE_TEST_SUITE_P(Arrows, ArrowKeyRunTest, ::testing::ValuesIn(kArrowKeyCases), RowName());

// As in a dialog, the button Return would press is drawn as the default one.
TEST_F(KeyRunTest, TheFocusedButtonIsDrawnAsTheDefaultButton) {
  PostKey(Button("buQuit"), kDown);
  PostMessageA(window, WM_CLOSE, 0, 0);
  Application.Run();
  auto type = [this](const char* name) {
    return static_cast<DWORD>(GetWindowLongA(Button(name), GWL_STYLE)) & BS_TYPEMASK;
  };
  EXPECT_TRUE(form->buOpenConnection->Focused());
  EXPECT_EQ(type("buOpenConnection"), static_cast<DWORD>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(type("buQuit"), static_cast<DWORD>(BS_PUSHBUTTON)) << "no longer focused";
}

// Shift and Ctrl as the thread's keyboard state has them: what GetKeyState
// reads while the posted key is handled.
void HoldModifiers(bool shift, bool control) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  const BYTE shiftState = shift ? 0x80 : 0;
  const BYTE controlState = control ? 0x80 : 0;
  state[VK_SHIFT] = state[VK_LSHIFT] = shiftState;
  state[VK_CONTROL] = state[VK_LCONTROL] = controlState;
  SetKeyboardState(state);
}

// A key with Shift, Ctrl or both held, from the button that has the focus
// at start (buQuit, or buSendX once connected): the buttons clicked and the
// one focused afterwards are what a dialog of Windows' own gives, through
// IsDialogMessage, for the same buttons in the same states, and what the
// row says. Return with Shift or Ctrl still presses the focused button; the
// arrows move as they do without them.
struct ModifiedKey {
  const char* name;
  bool connected;
  bool shift;
  bool control;
  Key key;
  std::vector<std::string> clicks;
  const char* focused;
};

void PrintTo(const ModifiedKey& row, std::ostream* out) { *out << row.name; }

const ModifiedKey kModifiedKeys[] = {
    {"ShiftReturn", false, true, false, kReturn, {"buQuit"}, "buQuit"},
    {"CtrlReturn", false, false, true, kReturn, {"buQuit"}, "buQuit"},
    {"CtrlShiftReturn", false, true, true, kReturn, {"buQuit"}, "buQuit"},
    {"CtrlKeypadEnter", false, false, true, kKeypadEnter, {"buQuit"}, "buQuit"},
    {"CtrlUp", true, false, true, kUp, {}, "buQuit"},  // back round the end, over buOpenConnection
    {"CtrlDown", true, false, true, kDown, {}, "buSendY"},
    {"CtrlLeft", true, false, true, kLeft, {}, "buQuit"},
    {"CtrlRight", true, false, true, kRight, {}, "buSendY"},
    {"ShiftDown", true, true, false, kDown, {}, "buSendY"},
    {"CtrlShiftUp", true, true, true, kUp, {}, "buQuit"},
};

class ModifiedKeyRunTest : public KeyRunTest, public ::testing::WithParamInterface<ModifiedKey> {};

TEST_P(ModifiedKeyRunTest, ActsAsInADialogOfWindowsOwn) {
  const ModifiedKey& row = GetParam();
  const char* start = row.connected ? "buSendX" : "buQuit";

  // The dialog first, and gone before the form shows, which then becomes
  // the active window as at the program's start.
  std::vector<std::string> dialogClicks;
  std::string dialogFocused;
  {
    ReferenceDialog dialog({{"buSendX", row.connected},
                            {"buSendY", row.connected},
                            {"buCloseConnection", row.connected},
                            {"buQuit", true},
                            {"buOpenConnection", !row.connected}});
    dialog.Focus(start);
    dialog.Pump();
    HoldModifiers(row.shift, row.control);
    PostKey(dialog.ButtonWindow(start), row.key);
    dialog.Pump();
    HoldModifiers(false, false);
    dialogClicks = dialog.Clicks();
    dialogFocused = dialog.Focused();
  }
  EXPECT_EQ(dialogClicks, row.clicks) << "Windows' own dialog";
  EXPECT_EQ(dialogFocused, row.focused) << "Windows' own dialog";

  form->buSendX->SetEnabled(row.connected);
  form->buSendY->SetEnabled(row.connected);
  form->buCloseConnection->SetEnabled(row.connected);
  form->buOpenConnection->SetEnabled(!row.connected);
  HoldModifiers(row.shift, row.control);
  PostKey(Button(start), row.key);
  PostMessageA(window, WM_CLOSE, 0, 0);
  Application.Run();
  HoldModifiers(false, false);
  std::string focused = "(none)";
  for (TButton* each : form->TabOrderList()) {
    if (each->Focused()) focused = each->Name();
  }
  EXPECT_EQ(clicks, dialogClicks) << "the form, beside the dialog";
  EXPECT_EQ(focused, dialogFocused) << "the form, beside the dialog";
}

INSTANTIATE_TEST_SUITE_P(Keys, ModifiedKeyRunTest, ::testing::ValuesIn(kModifiedKeys), RowName());

}  // namespace
}  // namespace qm47::test
