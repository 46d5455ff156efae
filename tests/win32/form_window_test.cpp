// The main form as native windows: the form window, its five BUTTON
// controls, their geometry, font, enabled states, tab order and focus.

#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "native_window.h"

#include <commctrl.h>

namespace qm47::test {
namespace {

std::vector<std::string> ChildrenInZOrder(HWND parent) {
  std::vector<std::string> names;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    names.push_back(WindowText(child));
  }
  return names;
}

std::vector<std::string> NamesOf(const std::vector<TButton*>& buttons) {
  std::vector<std::string> names;
  names.reserve(buttons.size());
  for (const TButton* button : buttons) names.push_back(button->Name());
  return names;
}

// The geometry cases scale by the screen's resolution; a run at another
// resolution than the design's says which it set up, so that it cannot
// silently test the unscaled case twice.
TEST(ScreenTest, HasTheResolutionTheRunAskedFor) {
  const char* expected = std::getenv("QM47_EXPECTED_PIXELS_PER_INCH");
  if (expected == nullptr) GTEST_SKIP() << "QM47_EXPECTED_PIXELS_PER_INCH not set";
  EXPECT_EQ(OnScreen(96), std::atoi(expected));
}

using FormWindowTest = NativeFormTest;

TEST_F(FormWindowTest, IsASizeableTopLevelWindowAtItsOuterGeometry) {
  RECT outer{};
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.left, OnScreen(196));
  EXPECT_EQ(outer.top, OnScreen(578));
  EXPECT_EQ(outer.right - outer.left, OnScreen(308));
  EXPECT_EQ(outer.bottom - outer.top, OnScreen(210));

  EXPECT_EQ(WindowText(window), "QM47f1");
  const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_FALSE(form->Visible()) << "a form shows only once it is shown";
}

TEST_F(FormWindowTest, ClassHasTheButtonFaceBackgroundAndTheProgramsIcon) {
  ASSERT_NE(FindResourceA(nullptr, "MAINICON", MAKEINTRESOURCEA(14)), nullptr)  // RT_GROUP_ICON
      << "the test program carries the icon resource too";
  EXPECT_EQ(GetClassLongPtrA(window, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);

  for (const int which : {GCLP_HICON, GCLP_HICONSM}) {
    auto icon = reinterpret_cast<HICON>(GetClassLongPtrA(window, which));  // NOLINT(performance-no-int-to-ptr)
    ASSERT_NE(icon, nullptr) << "class icon " << which;
    ICONINFO info{};
    ASSERT_NE(GetIconInfo(icon, &info), FALSE);
    BITMAP colours{};
    GetObjectA(info.hbmColor, sizeof colours, &colours);
    const int expectedWidth = GetSystemMetrics(which == GCLP_HICON ? SM_CXICON : SM_CXSMICON);
    EXPECT_EQ(colours.bmWidth, expectedWidth) << "class icon " << which;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
}

// Each pixel of a bitmap as 32-bit BGRA, top row first.
std::vector<RGBQUAD> PixelsOf(HBITMAP bitmap, int width, int height) {
  std::vector<RGBQUAD> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(rows, height);
  return pixels;
}

// Windows takes the 32-bit images with alpha, not the 16-colour ones, at
// the sizes it asks for (at 120 dpi 20 and 40, which only the PNGs have): the
// picture's own pixels opaque and the rest clear, where the mask says, and
// no pixel half see-through, as in an image Windows had scaled.
TEST_F(FormWindowTest, ClassIconsAreTheImagesWithAlpha) {
  for (const int which : {GCLP_HICON, GCLP_HICONSM}) {
    SCOPED_TRACE(which == GCLP_HICON ? "the large class icon" : "the small class icon");
    auto icon = reinterpret_cast<HICON>(GetClassLongPtrA(window, which));  // NOLINT(performance-no-int-to-ptr)
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_NE(GetIconInfo(icon, &info), FALSE);
    ASSERT_NE(info.hbmColor, nullptr) << "a colour icon";
    BITMAP colours{};
    GetObjectA(info.hbmColor, sizeof colours, &colours);
    EXPECT_EQ(colours.bmBitsPixel, 32);
    const std::vector<RGBQUAD> pixels = PixelsOf(info.hbmColor, colours.bmWidth, colours.bmHeight);
    const std::vector<RGBQUAD> mask = PixelsOf(info.hbmMask, colours.bmWidth, colours.bmHeight);
    int opaque = 0;
    int clear = 0;
    int disagreeing = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const bool masked = mask[i].rgbRed != 0;
      if (pixels[i].rgbReserved == 255) ++opaque;
      if (pixels[i].rgbReserved == 0) ++clear;
      if (masked != (pixels[i].rgbReserved == 0)) ++disagreeing;
    }
    EXPECT_GT(opaque, 0);
    EXPECT_GT(clear, 0);
    EXPECT_EQ(opaque + clear, static_cast<int>(pixels.size())) << "pixels neither opaque nor clear";
    EXPECT_EQ(disagreeing, 0) << "pixels whose alpha the mask does not have";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
}

// The window's background is the form's colour, a system colour. The button
// face is the description's, and the class's too: another colour shows that
// the form's own is read.
TEST_F(FormWindowTest, BackgroundIsTheFormsColour) {
  ASSERT_NE(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWTEXT));
  const POINT besideTheButtons{OnScreen(2), OnScreen(2)};
  EXPECT_EQ(DrawnPixel(window, besideTheButtons), GetSysColor(COLOR_BTNFACE));

  form->SetColor(TColor::clWindowText);
  EXPECT_EQ(DrawnPixel(window, besideTheButtons), GetSysColor(COLOR_WINDOWTEXT));
}

TEST_F(FormWindowTest, ButtonsArePushButtonsWithTheirCaptionsGeometryAndStates) {
  for (const DesignedButton& row : kDesignedButtons) {
    SCOPED_TRACE(row.name);
    HWND control = Button(row.caption);
    ASSERT_NE(control, nullptr);
    const auto style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP), static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
    EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));

    const RECT rect = ClientRectInParent(control);
    EXPECT_EQ(rect.left, OnScreen(row.left));
    EXPECT_EQ(rect.top, OnScreen(row.top));
    EXPECT_EQ(rect.right - rect.left, OnScreen(row.width));
    EXPECT_EQ(rect.bottom - rect.top, OnScreen(row.height));

    EXPECT_EQ(IsWindowEnabled(control) != FALSE, row.enabledAtStart);
  }
  EXPECT_EQ(ChildrenInZOrder(window).size(), kDesignedButtons.size()) << "no other child windows";
}

// The manifest's common controls 6 give the buttons the system's look (only
// their buttons answer BCM_GETIDEALSIZE); the client area is still what the
// outer bounds leave inside the system's frame, and no button moves.
TEST_F(FormWindowTest, VisualStylesKeepTheClientAreaAndTheButtons) {
  for (const DesignedButton& row : kDesignedButtons) {
    SCOPED_TRACE(row.name);
    SIZE ideal{};
    EXPECT_NE(SendMessageA(Button(row.caption), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)), 0)
        << "not a button of the common controls 6";
    const RECT rect = ClientRectInParent(Button(row.caption));
    EXPECT_EQ(rect.left, OnScreen(row.left));
    EXPECT_EQ(rect.top, OnScreen(row.top));
    EXPECT_EQ(rect.right - rect.left, OnScreen(row.width));
    EXPECT_EQ(rect.bottom - rect.top, OnScreen(row.height));
  }
  RECT frame{};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, OnScreen(308) - (frame.right - frame.left));
  EXPECT_EQ(client.bottom, OnScreen(210) - (frame.bottom - frame.top));
  // And it lies in the outer window as Windows frames one, whatever the
  // frame's sizes (Wine 10's caption is taller than Wine 8's): the same
  // border left, right and below, and the caption above.
  RECT outer{};
  GetWindowRect(window, &outer);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const long border = origin.x - outer.left;
  EXPECT_GT(border, 0);
  EXPECT_EQ(outer.right - (origin.x + client.right), border);
  EXPECT_EQ(outer.bottom - (origin.y + client.bottom), border);
  EXPECT_GT(origin.y - outer.top, border) << "no caption above the client area";
}

TEST_F(FormWindowTest, ButtonsUseMsSansSerifOfEightPoints) {
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  for (const DesignedButton& row : kDesignedButtons) {
    SCOPED_TRACE(row.name);
    auto font = reinterpret_cast<HFONT>(
        SendMessageA(Button(row.caption), WM_GETFONT, 0, 0));  // NOLINT(performance-no-int-to-ptr)
    ASSERT_NE(font, nullptr);
    LOGFONTA description{};
    ASSERT_NE(GetObjectA(font, sizeof description, &description), 0);
    EXPECT_STREQ(description.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(description.lfHeight, -MulDiv(8, pixelsPerInch, 72));
    EXPECT_EQ(description.lfCharSet, DEFAULT_CHARSET);
  }
}

TEST_F(FormWindowTest, EnabledStateFollowsTheButton) {
  form->buSendX->SetEnabled(true);
  form->buOpenConnection->SetEnabled(false);
  EXPECT_NE(IsWindowEnabled(Button("buSendX")), FALSE);
  EXPECT_EQ(IsWindowEnabled(Button("buOpenConnection")), FALSE);
}

TEST_F(FormWindowTest, ChildrenAreInTabOrderAndFollowItsChanges) {
  EXPECT_EQ(ChildrenInZOrder(window), NamesOf(form->TabOrderList()));
  EXPECT_EQ(ChildrenInZOrder(window).front(), "buSendX");

  form->buOpenConnection->SetTabOrder(-1);
  EXPECT_EQ(ChildrenInZOrder(window),
            (std::vector<std::string>{"buOpenConnection", "buSendX", "buSendY", "buCloseConnection", "buQuit"}));
}

TEST_F(FormWindowTest, APressReachesTheButtonsClick) {
  std::vector<TObject*> clicked;
  form->buQuit->OnClick = [&clicked](TObject* sender) { clicked.push_back(sender); };
  SendMessageA(Button("buQuit"), BM_CLICK, 0, 0);
  EXPECT_EQ(clicked, std::vector<TObject*>{form->buQuit});
}

// A button's control goes when the button is freed, the form's window with
// the form.
TEST_F(FormWindowTest, WindowsGoWithTheirObjects) {
  HWND control = Button("buSendX");
  ASSERT_NE(control, nullptr);
  delete form->buSendX;
  EXPECT_EQ(IsWindow(control), FALSE) << "the freed button's control";
  EXPECT_NE(IsWindow(window), FALSE) << "the form's window, while the form is there";
  owned.reset();
  EXPECT_EQ(IsWindow(window), FALSE) << "the freed form's window";
}

// Focus needs an active window, so these show the form.
class FormFocusTest : public NativeFormTest {
 protected:
  void SetUp() override {
    NativeFormTest::SetUp();
    if (HasFatalFailure()) return;
    form->Show();
    ASSERT_TRUE(PumpUntil([this] { return GetActiveWindow() == window; })) << "the form never became active";
  }
};

TEST_F(FormFocusTest, FirstActivationFocusesTheFirstButtonThatCanTakeIt) {
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(form->buQuit->Focused()) << "buSendX, buSendY and buCloseConnection are disabled";
  EXPECT_EQ(GetFocus(), Button("buQuit"));
}

TEST_F(FormFocusTest, ReactivationGivesTheFocusBackToTheButtonThatHadIt) {
  SetFocus(Button("buOpenConnection"));
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetActiveWindow(other);
  ASSERT_TRUE(PumpUntil([other] { return GetActiveWindow() == other; }));
  EXPECT_FALSE(form->buOpenConnection->Focused());

  SetActiveWindow(window);
  ASSERT_TRUE(PumpUntil([this] { return GetActiveWindow() == window; }));
  EXPECT_TRUE(form->buOpenConnection->Focused());
  DestroyWindow(other);
}

TEST_F(FormFocusTest, DisablingTheFocusedButtonPassesTheFocusOn) {
  form->buQuit->SetEnabled(false);
  EXPECT_TRUE(form->buOpenConnection->Focused()) << "the next button in tab order that can take it";
}

// What a shown window has drawn on the screen.
using ShownFormTest = FormFocusTest;

TEST_F(ShownFormTest, ANewColourIsDrawnAtOnce) {
  const POINT besideTheButtons{OnScreen(2), OnScreen(2)};
  const auto shows = [&](int systemColour) {
    return PumpUntil([&] { return ShownPixel(window, besideTheButtons) == GetSysColor(systemColour); });
  };
  ASSERT_TRUE(shows(COLOR_BTNFACE)) << "the window was never drawn";
  form->SetColor(TColor::clWindowText);
  EXPECT_TRUE(shows(COLOR_WINDOWTEXT));
}

}  // namespace
}  // namespace qm47::test
