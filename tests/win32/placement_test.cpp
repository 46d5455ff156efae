// Where the main form's window opens on the screen this run was given
// (wine-run's Xvfb of QM47_WINE_SCREEN pixels, with no window manager, so
// the work area is the whole screen): at its designed place where the whole
// outer window fits, else moved the least distance that makes it fit.

#include <cstdlib>
#include <string>

#include "native_window.h"

namespace qm47::test {
namespace {

struct ScreenRow {
  const char* screen;  // as QM47_WINE_SCREEN gives it
  int pixelsPerInch;
  RECT outer;
};

// Designed: 196,578 308 x 210 at 96 dpi, 245,723 385 x 263 at 120 dpi.
constexpr ScreenRow kRows[] = {
    {"1280x1024", 96, {196, 578, 504, 788}},  // fits: kept
    {"1366x768", 96, {196, 558, 504, 768}},   // 20 pixels too low
    {"1024x600", 96, {196, 390, 504, 600}},   // 188 pixels too low
    {"1366x768", 120, {245, 505, 630, 768}},  // 218 pixels too low
};

const ScreenRow* RowOfThisRun() {
  const char* screen = std::getenv("QM47_WINE_SCREEN");
  const char* pixelsPerInch = std::getenv("QM47_EXPECTED_PIXELS_PER_INCH");
  const int resolution = pixelsPerInch != nullptr ? std::atoi(pixelsPerInch) : 96;
  for (const ScreenRow& row : kRows) {
    if (screen != nullptr && row.screen == std::string(screen) && row.pixelsPerInch == resolution) return &row;
  }
  return nullptr;
}

std::string Text(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
         " x " + std::to_string(rect.bottom - rect.top);
}

using PlacementTest = NativeFormTest;

TEST_F(PlacementTest, OuterWindowIsWhollyOnTheScreenMovedTheLeast) {
  const ScreenRow* row = RowOfThisRun();
  ASSERT_NE(row, nullptr) << "no row for this run's screen and resolution";
  SCOPED_TRACE(std::string(row->screen) + " at " + std::to_string(row->pixelsPerInch) + " dpi");
  const std::string screen =
      std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN));
  ASSERT_EQ(screen, row->screen) << "the run did not get the screen it asked for";
  ASSERT_EQ(OnScreen(96), row->pixelsPerInch) << "the run did not get the resolution it asked for";

  RECT outer{};
  GetWindowRect(window, &outer);
  EXPECT_EQ(Text(outer), Text(row->outer));
  form->Show();
  ASSERT_TRUE(PumpUntil([this] { return IsWindowVisible(window) != FALSE; }));
  GetWindowRect(window, &outer);
  EXPECT_EQ(Text(outer), Text(row->outer)) << "after showing";
}

}  // namespace
}  // namespace qm47::test
