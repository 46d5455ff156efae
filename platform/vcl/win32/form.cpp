// A form over a native top-level window:
// - TForm::Native, made and freed: its window class and window
// - the Native...Changed hooks: caption, geometry, enabled state, colour,
//   font, tab order, laid out at the resolution of the monitor it is on
// - TForm::Visible and TForm::Show
// - its window procedure: the background, button clicks, the first focus
//   when the window becomes active, the close box, a move to a monitor of
//   another scale

#include "backend.h"
#include "native_part_members.h"

// Its window is made with it, hidden until Show, and goes with it.
struct TForm::Native {
  explicit Native(TForm& form);
  ~Native();
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  HWND window = nullptr;
  HFONT font = nullptr;
  // The resolution the window and its buttons are laid out at: that of the
  // monitor it is on.
  int pixelsPerInch = 96;
  // The control that had the focus when the window was last deactivated;
  // it gets it back on reactivation, as in a dialog.
  HWND focusWhenInactive = nullptr;
};

namespace qm47::vcl::win32 {
namespace {

constexpr const char* kFormWindowClass = "QM47Form";
// WM_DPICHANGED, from Windows 8.1 on; the backend is compiled against XP's
// headers, which do not have it.
constexpr UINT kDpiChangedMessage = 0x02E0;

TForm* FormOfHandle(HWND window) {
  return reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));  // NOLINT(performance-no-int-to-ptr)
}

int SystemColourIndex(TColor colour) {
  switch (colour) {
    case TColor::clBtnFace:
      return COLOR_BTNFACE;
    case TColor::clWindowText:
      return COLOR_WINDOWTEXT;
  }
  return COLOR_BTNFACE;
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
    HWND control = ButtonWindow(*button);
    if (CanTakeFocus(control) && (GetWindowLongA(control, GWL_STYLE) & WS_TABSTOP) != 0) {
      SetFocus(control);
      return;
    }
  }
  SetFocus(native.window);
}

// The font is given in pixels at the design resolution; as a point size it
// is the same text at any resolution.
HFONT CreateFormFont(const TForm& form, int pixelsPerInch) {
  const TFontDescription& description = form.Font();
  const int points = MulDiv(-description.Height, 72, form.PixelsPerInch());
  const int height = -MulDiv(points, pixelsPerInch, 72);
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, description.Name);
}

// The form's font for the window and its buttons, in place of the old one.
void UseFont(const TForm& form, TForm::Native& native, HFONT font) {
  for (TButton* button : form.TabOrderList()) {
    SendMessageA(ButtonWindow(*button), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (native.font != nullptr) DeleteObject(native.font);
  native.font = font;
}

// Lays the buttons and the font out anew at another resolution; the window
// itself is placed by the caller. A font that cannot be had at the new size
// leaves the old one, which is still legible.
void TakeResolution(const TForm& form, TForm::Native& native, int pixelsPerInch) {
  if (pixelsPerInch == native.pixelsPerInch) return;
  native.pixelsPerInch = pixelsPerInch;
  HFONT font = CreateFormFont(form, pixelsPerInch);
  if (font != nullptr) UseFont(form, native, font);
  for (TButton* button : form.TabOrderList()) PlaceButton(*button);
}

// The designed place, at the form's resolution, where the whole window fits
// in the work area of its monitor; else the nearest place where it does
// (screen_placement.cpp).
void PlaceWindow(const TForm& form, const TForm::Native& native) {
  const TRect& bounds = form.BoundsRect();
  const int left = ScaleForForm(form, bounds.Left);
  const int top = ScaleForForm(form, bounds.Top);
  const RECT outer = PlacedOnItsMonitor(
      RECT{left, top, left + ScaleForForm(form, bounds.Width), top + ScaleForForm(form, bounds.Height)});
  SetWindowPos(native.window, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK FormWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TForm* form = FormOfHandle(window);
  if (form == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND: {
      // In the form's colour; the class's brush, the button face, is for a
      // window that has no form yet. Themed buttons have their corners
      // drawn by this too.
      HDC canvas = reinterpret_cast<HDC>(wParam);  // NOLINT(performance-no-int-to-ptr)
      RECT client{};
      GetClientRect(window, &client);
      FillRect(canvas, &client, GetSysColorBrush(SystemColourIndex(form->Color())));
      return 1;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        TButton* button = ButtonOfWindow(reinterpret_cast<HWND>(lParam));  // NOLINT(performance-no-int-to-ptr)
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
    case kDpiChangedMessage: {
      // Moved to a monitor of another scale, or the scale changed: the
      // system suggests the window's rectangle there, which keeps its
      // place under the pointer while it is being dragged.
      TakeResolution(*form, *form->NativeHandle(), HIWORD(wParam));
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);  // NOLINT(performance-no-int-to-ptr)
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterFormWindowClass(HINSTANCE instance) {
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
    windowClass.hbrBackground =
        reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));  // NOLINT(performance-no-int-to-ptr)
    windowClass.lpszClassName = kFormWindowClass;
    // A class of this name registered by anyone else would have another
    // window procedure: that counts as failure too.
    return RegisterClassExA(&windowClass) != 0;
  }();
  return registered;
}

}  // namespace

HWND FormWindow(const TForm& form) { return form.NativeHandle()->window; }
HFONT FormFont(const TForm& form) { return form.NativeHandle()->font; }

int ScaleForForm(const TForm& form, int designPixels) {
  return Scale(designPixels, form.NativeHandle()->pixelsPerInch, form.PixelsPerInch());
}

TForm* FormOfWindow(HWND window) {
  if (window == nullptr) return nullptr;
  char className[32] = {};
  if (GetClassNameA(window, className, sizeof className) == 0) return nullptr;
  if (lstrcmpA(className, kFormWindowClass) != 0) return nullptr;
  return FormOfHandle(window);
}

}  // namespace qm47::vcl::win32

using namespace qm47::vcl::win32;

TForm::Native::Native(TForm& form) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!RegisterFormWindowClass(instance)) EndForWantOfWindow("RegisterClassEx");
  // The description's geometry, caption and font follow through the
  // Native...Changed hooks as they are loaded, before any button.
  window = CreateWindowExA(0, kFormWindowClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) EndForWantOfWindow("CreateWindowEx (form)");
  pixelsPerInch = WindowPixelsPerInch(window);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&form));
}

TForm::Native::~Native() {
  if (window != nullptr) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  if (font != nullptr) DeleteObject(font);
}

template class qm47::vcl::NativePart<TForm>;

// A window of USER32 has no name besides its text, which is the caption.
void TForm::NativeNameChanged() {}

void TForm::NativeCaptionChanged() { SetWindowTextA(native_->window, Caption().c_str()); }

// Placed at the resolution of the monitor the window is on. Where the new
// place is on a monitor of another resolution, the form is laid out and
// placed again at that one's; only once, since a place across the border of
// two monitors could otherwise swing between them.
void TForm::NativeBoundsChanged() {
  const int placedAt = native_->pixelsPerInch;
  PlaceWindow(*this, *native_);
  const int landedAt = WindowPixelsPerInch(native_->window);
  if (landedAt == placedAt) return;
  TakeResolution(*this, *native_, landedAt);
  PlaceWindow(*this, *native_);
}

void TForm::NativeEnabledChanged() { EnableWindow(native_->window, Enabled() ? TRUE : FALSE); }

void TForm::NativeColorChanged() {
  RedrawWindow(native_->window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The children's z-order is the order Tab walks them in.
void TForm::NativeTabOrderChanged() {
  for (TButton* button : TabOrderList()) {
    SetWindowPos(ButtonWindow(*button), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// The font's colour is not read: the form draws no text of its own, and
// push buttons draw theirs in the system's button-text colour whatever
// their parent says.
void TForm::NativeFontChanged() {
  HFONT font = CreateFormFont(*this, native_->pixelsPerInch);
  if (font == nullptr) EndForWantOfWindow("CreateFont");
  UseFont(*this, *native_, font);
}

bool TForm::Visible() const { return IsWindowVisible(native_->window) != FALSE; }

void TForm::Show() {
  ShowWindow(native_->window, SW_SHOW);
  UpdateWindow(native_->window);
}
