// A button over a native BUTTON control in its form's client area:
// - TButton::Native, made and freed
// - the Native...Changed hooks: caption, geometry, enabled state
// - TButton::Focused
// - its clicks reach TButton::Click through the form's WM_COMMAND

#include "backend.h"
#include "native_part_members.h"

// Its BUTTON control is made with it and goes with it.
struct TButton::Native {
  explicit Native(TButton& button);
  ~Native();
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  HWND window = nullptr;
};

namespace qm47::vcl::win32 {
namespace {

// Only a BUTTON control on one of our forms carries a TButton in its user
// data; any other window's user data means something else.
bool IsButtonOfAForm(HWND window) {
  char className[16] = {};
  return GetClassNameA(window, className, sizeof className) != 0 && lstrcmpiA(className, "Button") == 0 &&
         FormOfWindow(GetParent(window)) != nullptr;
}

}  // namespace

HWND ButtonWindow(const TButton& button) { return button.NativeHandle()->window; }

TButton* ButtonOfWindow(HWND window) {
  if (window == nullptr || !IsButtonOfAForm(window)) return nullptr;
  return reinterpret_cast<TButton*>(GetWindowLongPtrA(window, GWLP_USERDATA));  // NOLINT(performance-no-int-to-ptr)
}

void PlaceButton(const TButton& button) {
  const TRect& bounds = button.BoundsRect();
  const TForm& form = *button.Form();
  MoveWindow(ButtonWindow(button), ScaleForForm(form, bounds.Left), ScaleForForm(form, bounds.Top),
             ScaleForForm(form, bounds.Width), ScaleForForm(form, bounds.Height), TRUE);
}

}  // namespace qm47::vcl::win32

using namespace qm47::vcl::win32;

TButton::Native::Native(TButton& button) {
  HWND parent = FormWindow(*button.Form());
  // Created last among its siblings; the form then orders them by tab order.
  window = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, parent,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) EndForWantOfWindow("CreateWindowEx (button)");
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&button));
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont(*button.Form())), FALSE);
  EnableWindow(window, button.Enabled() ? TRUE : FALSE);
}

TButton::Native::~Native() {
  if (window != nullptr) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
}

template class qm47::vcl::NativePart<TButton>;

// A window of USER32 has no name besides its text, which is the caption.
void TButton::NativeNameChanged() {}

void TButton::NativeCaptionChanged() { SetWindowTextA(native_->window, Caption().c_str()); }

void TButton::NativeBoundsChanged() { PlaceButton(*this); }

// A disabled control takes no keys, so a button that loses its enabled state
// while focused hands the focus on to the next one that can take it, as the
// Tab key would.
void TButton::NativeEnabledChanged() {
  HWND window = native_->window;
  const bool hadFocus = GetFocus() == window;
  EnableWindow(window, Enabled() ? TRUE : FALSE);
  if (Enabled() || !hadFocus) return;
  HWND parent = GetParent(window);
  HWND next = GetNextDlgTabItem(parent, window, FALSE);
  SetFocus(next != nullptr && next != window ? next : parent);
}

bool TButton::Focused() const { return GetFocus() == native_->window; }
