#pragma once
// The main form built over the USER32 backend, and what Windows itself says
// about its windows: the tests look at them only through the system's calls.

// The class library first: <wingdi.h> defines DEFAULT_CHARSET as a macro.
#include <vcl.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "designed_buttons.h"
#include "main_form.h"
#include "qm47u1.h"

namespace qm47::test {

// The top-level window of this process with this caption.
HWND FindOwnTopLevelWindow(const char* caption);
// The form's child BUTTON control with this caption.
HWND FindButtonWindow(HWND form, const char* caption);
std::string WindowText(HWND window);
// The rectangle of a child window in its parent's client area.
RECT ClientRectInParent(HWND child);
// The height a button's font asks for (LOGFONT's lfHeight).
LONG FontHeightOf(HWND control);
// Designed pixels (96 per inch) on this screen.
int OnScreen(int designPixels);
// A pixel of the window's client area as the window draws it (PrintWindow),
// also while it is hidden.
COLORREF DrawnPixel(HWND window, POINT inClientArea);
// A pixel of the client area as it is on the screen now.
COLORREF ShownPixel(HWND window, POINT inClientArea);
class NativeFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owned = CreateMainForm();
    form = owned.get();
    window = FindOwnTopLevelWindow("QM47f1");
    ASSERT_NE(window, nullptr);
  }

  HWND Button(const char* name) const { return FindButtonWindow(window, name); }

  TQM47f1* form = nullptr;
  std::unique_ptr<TQM47f1> owned;
  HWND window = nullptr;
};

// Dispatches what is queued until the condition holds or five seconds pass.
template <class Condition>
bool PumpUntil(Condition condition) {
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (!condition()) {
    if (GetTickCount64() > deadline) return false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  }
  return true;
}

}  // namespace qm47::test
