// A form's dialog keys over its message loop: the keys a form answers before
// its focused button sees them, as the class library's forms do:
// - Return and the keypad's Enter click the focused button
// - the arrow keys move the focus to the previous (Left, Up) or next (Right,
//   Down) button in tab order that can take it, round the end
// - the focused button is drawn as the default button, as in a dialog, so
//   that the user sees which one Return presses
//
// Shift and Ctrl change none of them, as in Windows' own dialogs.
// Tab, Shift+Tab and Space stay with IsDialogMessage and the BUTTON control.

#include <vector>

#include "backend.h"

namespace qm47::vcl::win32 {
namespace {

bool CanTakeFocus(const TButton& button) {
  HWND control = ButtonWindow(button);
  return IsWindowEnabled(control) != FALSE && IsWindowVisible(control) != FALSE;
}

// The button next to `from` in tab order, forward or back, that can take the
// focus; `from` itself when no other can.
TButton& Neighbour(TButton& from, bool forward) {
  const std::vector<TButton*> ordered = from.Form()->TabOrderList();
  const std::size_t count = ordered.size();
  std::size_t at = 0;
  while (at < count && ordered[at] != &from) ++at;
  for (std::size_t step = 1; step < count; ++step) {
    TButton* candidate = ordered[(forward ? at + step : at + count - step) % count];
    if (CanTakeFocus(*candidate)) return *candidate;
  }
  return from;
}

}  // namespace

bool HandleDialogKey(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;  // with Alt held they come as WM_SYSKEYDOWN
  TButton* button = ButtonOfWindow(message.hwnd);
  if (button == nullptr) return false;
  switch (message.wParam) {
    case VK_RETURN:  // the keypad's Enter too: the same key code, marked extended
      // With Shift or Ctrl held too, as IsDialogMessage has it in a dialog;
      // left to IsDialogMessage here, it would click only a button already
      // drawn as the default one.
      button->Click();
      return true;
    case VK_LEFT:
    case VK_UP:
      SetFocus(ButtonWindow(Neighbour(*button, false)));
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      SetFocus(ButtonWindow(Neighbour(*button, true)));
      return true;
    default:
      return false;
  }
}

void ShowFocusedButtonAsDefault() {
  HWND focus = GetFocus();
  const TForm* form = FormOfWindow(focus != nullptr ? GetAncestor(focus, GA_ROOT) : nullptr);
  if (form == nullptr) return;  // the focus is elsewhere: each form keeps its look
  for (TButton* button : form->TabOrderList()) {
    HWND control = ButtonWindow(*button);
    const auto style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & BS_TYPEMASK;
    const DWORD wanted = control == focus ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if (style != wanted) SendMessageA(control, BM_SETSTYLE, wanted, TRUE);
  }
}

}  // namespace qm47::vcl::win32
