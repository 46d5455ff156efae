// The form at the resolution of the monitor it is on: moved to a monitor of
// another scale (WM_DPICHANGED, as Windows sends it under per-monitor
// awareness) it takes the suggested rectangle and lays its buttons and font
// out anew; and its scale is its window's, not the system's.

#include <string>

#include "native_window.h"
#include "row_name.h"

namespace qm47::test {
namespace {

struct ScaleChange {
  const char* name;
  int pixelsPerInch;
  RECT suggested;  // the outer rectangle Windows suggests at that scale
};

// Names the row in failure messages instead of its bytes.
void PrintTo(const ScaleChange& change, std::ostream* out) { *out << change.name; }

class DpiChangeTest : public NativeFormTest, public ::testing::WithParamInterface<ScaleChange> {};

// A place other than the designed one, so that taking the suggestion shows.
const ScaleChange kScaleChanges[] = {
    {"To144", 144, {250, 700, 250 + 462, 700 + 315}},
    {"To192", 192, {10, 20, 10 + 616, 20 + 420}},
    {"To120", 120, {300, 600, 300 + 385, 600 + 263}},
};

TEST_P(DpiChangeTest, TakesTheSuggestedRectangleAndScalesButtonsAndFont) {
  const ScaleChange& change = GetParam();
  RECT suggested = change.suggested;
  SendMessageA(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(change.pixelsPerInch, change.pixelsPerInch),
               reinterpret_cast<LPARAM>(&suggested));

  RECT outer{};
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.left, change.suggested.left);
  EXPECT_EQ(outer.top, change.suggested.top);
  EXPECT_EQ(outer.right, change.suggested.right);
  EXPECT_EQ(outer.bottom, change.suggested.bottom);

  const auto scaled = [&change](int designPixels) { return MulDiv(designPixels, change.pixelsPerInch, 96); };
  for (const DesignedButton& row : kDesignedButtons) {
    SCOPED_TRACE(row.name);
    const RECT rect = ClientRectInParent(Button(row.caption));
    EXPECT_EQ(rect.left, scaled(row.left));
    EXPECT_EQ(rect.top, scaled(row.top));
    EXPECT_EQ(rect.right - rect.left, scaled(row.width));
    EXPECT_EQ(rect.bottom - rect.top, scaled(row.height));
    EXPECT_EQ(FontHeightOf(Button(row.caption)), -MulDiv(8, change.pixelsPerInch, 72)) << "8 points";
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, DpiChangeTest, ::testing::ValuesIn(kScaleChanges), RowName());

// Back on a monitor of the system's scale, everything is as designed again.
TEST_F(NativeFormTest, ADpiChangeAndBackLeavesTheDesignedLayout) {
  RECT large{250, 700, 250 + 462, 700 + 315};
  SendMessageA(window, 0x02E0, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&large));
  RECT back{OnScreen(196), OnScreen(578), OnScreen(196 + 308), OnScreen(578 + 210)};
  SendMessageA(window, 0x02E0, MAKEWPARAM(OnScreen(96), OnScreen(96)), reinterpret_cast<LPARAM>(&back));
  for (const DesignedButton& row : kDesignedButtons) {
    SCOPED_TRACE(row.name);
    const RECT rect = ClientRectInParent(Button(row.caption));
    EXPECT_EQ(rect.left, OnScreen(row.left));
    EXPECT_EQ(rect.bottom - rect.top, OnScreen(row.height));
    EXPECT_EQ(FontHeightOf(Button(row.caption)), -MulDiv(8, OnScreen(96), 72));
  }
}

// A window made while its thread was DPI-unaware stays at 96 dpi whatever
// the system's (Windows stretches it): like a window on a monitor of another
// scale than the system's, its resolution is its own, and a form that asked
// the system instead would lay it out at the wrong one as soon as it moves.
TEST(WindowResolutionTest, TheFormKeepsToItsWindowsResolutionNotTheSystems) {
  using SetThreadDpiAwarenessContextFunction = HANDLE(WINAPI*)(HANDLE);
  const auto setContext = reinterpret_cast<SetThreadDpiAwarenessContextFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetThreadDpiAwarenessContext")));
  if (setContext == nullptr) GTEST_SKIP() << "no SetThreadDpiAwarenessContext on this system";
  if (OnScreen(96) == 96) GTEST_SKIP() << "needs a system resolution other than 96 dpi";

  Application.Initialize();
  const HANDLE unaware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-1));  // DPI_AWARENESS_CONTEXT_UNAWARE
  const HANDLE previous = setContext(unaware);
  ASSERT_NE(previous, nullptr);
  TQM47f1* form = nullptr;
  Application.CreateForm(form);
  const std::unique_ptr<TQM47f1> owned(form);
  setContext(previous);

  form->SetBounds(200, 300, 308, 210);
  HWND window = FindOwnTopLevelWindow("QM47f1");
  ASSERT_NE(window, nullptr);
  for (const DesignedButton& row : kDesignedButtons) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FontHeightOf(FindButtonWindow(window, row.caption)), -MulDiv(8, 96, 72)) << "8 points at 96 dpi";
  }
}

}  // namespace
}  // namespace qm47::test
