// Implements: TForm's native window (its window class, geometry, caption,
// font, enabled state, showing) and its window procedure: button clicks,
// the first focus when the window becomes active, the close box.

#include "win32_backend.h"

struct TForm::Native {
  HWND window = nullptr;
  HFONT font = nullptr;
  // The control that had the focus when the window was last deactivated;
  // it gets it back on reactivation, as in a dialog.
  HWND focusWhenInactive = nullptr;
};

namespace {

constexpr const char* FormWindowClass = "QM47Form";

TForm* FormOfHandle(HWND window) {
  return reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));  // NOLINT(performance-no-int-to-ptr)
}

bool CanTakeFocus(HWND control) {
  return control != nullptr && IsWindowEnabled(control) != FALSE && IsWindowVisible(control) != FALSE;
}

// A window that becomes active gives the focus back to the control that had
// it, or else to the first button in tab order that can take it.
void FocusOnActivation(TForm& form, TForm::Native& native) {
  if (CanTakeFocus(native.focusWhenInactive) && IsChild(native.window, native.focusWhenInactive) != FALSE) {
    SetFocus(native.focusWhenInactive);
    return;
  }
  for (TButton* button : form.TabOrderList()) {
    HWND control = qm47_win32::ButtonWindow(*button);
    if (CanTakeFocus(control) && (GetWindowLongA(control, GWL_STYLE) & WS_TABSTOP) != 0) {
      SetFocus(control);
      return;
    }
  }
  SetFocus(native.window);
}

LRESULT CALLBACK FormWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TForm* form = FormOfHandle(window);
  if (form == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        TButton* button = qm47_win32::ButtonOfWindow(reinterpret_cast<HWND>(lParam));  // NOLINT(performance-no-int-to-ptr)
        if (button != nullptr && button->Form() == form) {
          button->Click();
          return 0;
        }
      }
      break;
    case WM_ACTIVATE:
      // Handled here rather than by DefWindowProc, which would focus the
      // window itself instead of a button.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        form->NativeHandle()->focusWhenInactive = IsChild(window, focus) != FALSE ? focus : nullptr;
      } else if (HIWORD(wParam) == 0) {
        FocusOnActivation(*form, *form->NativeHandle());
      }
      return 0;
    case WM_CLOSE:
      // The close box does what the form says (for the main form, end the
      // program); the window itself goes when the form is freed.
      form->Close();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterFormWindowClass(HINSTANCE instance) {
  static const bool registered = [instance] {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = FormWindowProcedure;
    windowClass.hInstance = instance;
    // MAINICON is the executable's icon resource; a program without one
    // gets the system's default window icon.
    windowClass.hIcon = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                      GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));  // NOLINT(performance-no-int-to-ptr)
    windowClass.lpszClassName = FormWindowClass;
    return RegisterClassExA(&windowClass) != 0;
  }();
  (void)registered;
}

// The font is given in pixels at the design resolution; as a point size it
// is the same text at any resolution.
HFONT CreateFormFont(const TForm& form) {
  const TFontDescription& description = form.Font();
  const int points = MulDiv(-description.Height, 72, form.PixelsPerInch());
  const int height = -MulDiv(points, qm47_win32::ScreenPixelsPerInch(), 72);
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, description.Name);
}

int DesignToScreen(const TForm& form, int designPixels) {
  return qm47_win32::ScaleToScreen(designPixels, form.PixelsPerInch());
}

}  // namespace

namespace qm47_win32 {

HWND FormWindow(const TForm& form) { return form.NativeHandle()->window; }
HFONT FormFont(const TForm& form) { return form.NativeHandle()->font; }

TForm* FormOfWindow(HWND window) {
  if (window == nullptr) return nullptr;
  char className[32] = {};
  if (GetClassNameA(window, className, sizeof className) == 0) return nullptr;
  if (lstrcmpA(className, FormWindowClass) != 0) return nullptr;
  return FormOfHandle(window);
}

}  // namespace qm47_win32

TForm::Native* TForm::NewNative(TForm& form) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterFormWindowClass(instance);
  auto* native = new Native;
  // Hidden until Show; the description's geometry, caption and font follow
  // through the Native...Changed hooks as they are loaded.
  native->window = CreateWindowExA(0, FormWindowClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  SetWindowLongPtrA(native->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&form));
  native->font = CreateFormFont(form);
  return native;
}

void TForm::NativeDeleter::operator()(Native* native) const {
  if (native->window != nullptr) {
    SetWindowLongPtrA(native->window, GWLP_USERDATA, 0);
    DestroyWindow(native->window);
  }
  if (native->font != nullptr) DeleteObject(native->font);
  delete native;
}

void TForm::NativeCaptionChanged() { SetWindowTextA(native_->window, Caption().c_str()); }

void TForm::NativeBoundsChanged() {
  const TRect& bounds = BoundsRect();
  SetWindowPos(native_->window, nullptr, DesignToScreen(*this, bounds.Left), DesignToScreen(*this, bounds.Top),
               DesignToScreen(*this, bounds.Width), DesignToScreen(*this, bounds.Height),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::NativeEnabledChanged() { EnableWindow(native_->window, Enabled() ? TRUE : FALSE); }

// The children's z-order is the order Tab walks them in.
void TForm::NativeTabOrderChanged() {
  for (TButton* button : TabOrderList()) {
    SetWindowPos(qm47_win32::ButtonWindow(*button), HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void TForm::NativeFontChanged() {
  HFONT font = CreateFormFont(*this);
  for (TButton* button : buttons_) {
    SendMessageA(qm47_win32::ButtonWindow(*button), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (native_->font != nullptr) DeleteObject(native_->font);
  native_->font = font;
}

bool TForm::Visible() const { return IsWindowVisible(native_->window) != FALSE; }

void TForm::Show() {
  ShowWindow(native_->window, SW_SHOW);
  UpdateWindow(native_->window);
}
