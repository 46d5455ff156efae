// Where a window opens: the designed place wherever the whole outer window
// fits in the work area, otherwise the least move that makes it fit.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "placement.h"
#include "row_name.h"

// Rectangles in failure messages as they are written in the rows; beside
// TRect, for gtest to find.
static void PrintTo(const TRect& rect, std::ostream* out) {
  *out << "{" << rect.Left << ", " << rect.Top << ", " << rect.Width << ", " << rect.Height << "}";
}

namespace qm47::test {
namespace {

using qm47::vcl::PlacedWithin;
using qm47::vcl::ScreenOfWindow;
using qm47::vcl::TScreenArea;

// The main form's outer window at 96 dpi, and at 144 dpi.
constexpr TRect kDesigned{196, 578, 308, 210};
constexpr TRect kDesignedAt144Dpi{294, 867, 462, 315};

struct PlacementCase {
  const char* name;
  TRect outer;
  TRect workArea;
  TRect placed;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, KeepsTheDesignedPlaceWhereItFitsElseMovesTheLeast) {
  EXPECT_EQ(PlacedWithin(GetParam().outer, GetParam().workArea), GetParam().placed);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTest,
    ::testing::Values(PlacementCase{"FullHd", kDesigned, {0, 0, 1920, 1080}, kDesigned},
                      PlacementCase{"FitsExactlyAtTheBottom", kDesigned, {0, 0, 1024, 788}, kDesigned},
                      PlacementCase{"OnePixelTooShort", kDesigned, {0, 0, 1024, 787}, {196, 577, 308, 210}},
                      PlacementCase{"Laptop1366x768", kDesigned, {0, 0, 1366, 768}, {196, 558, 308, 210}},
                      PlacementCase{"Netbook1024x600", kDesigned, {0, 0, 1024, 600}, {196, 390, 308, 210}},
                      PlacementCase{"TaskbarAtTheBottom", kDesigned, {0, 0, 1366, 728}, {196, 518, 308, 210}},
                      PlacementCase{"PanelAtTheTopOnly", kDesigned, {0, 27, 1920, 1053}, kDesigned},
                      PlacementCase{"NarrowScreen", kDesigned, {0, 0, 480, 800}, {172, 578, 308, 210}},
                      PlacementCase{"PanelOnTheLeft", kDesigned, {220, 0, 1700, 1080}, {220, 578, 308, 210}},
                      PlacementCase{"At144DpiOnFullHd", kDesignedAt144Dpi, {0, 0, 1920, 1040}, {294, 725, 462, 315}},
                      PlacementCase{"SecondScreenToTheRight", kDesigned, {1920, 0, 1280, 1024}, {1920, 578, 308, 210}},
                      PlacementCase{"ScreenAboveOrigin", kDesigned, {0, -1080, 1920, 1080}, {196, -210, 308, 210}},
                      PlacementCase{
                          "LargerThanTheWorkAreaKeepsItsTitleBarIn", kDesigned, {0, 0, 300, 200}, {0, 0, 308, 210}}),
    RowName());

struct ScreenChoiceCase {
  const char* name;
  TRect outer;
  std::size_t screen;
};

// Two screens side by side, the second one lower and taller.
const std::vector<TScreenArea> kSideBySide{
    {{0, 0, 1366, 768}, {0, 0, 1366, 740}},
    {{1366, 0, 1920, 1200}, {1366, 0, 1920, 1200}},
};

class ScreenChoiceTest : public ::testing::TestWithParam<ScreenChoiceCase> {};

TEST_P(ScreenChoiceTest, IsTheScreenTheWindowOverlapsMostElseTheNearest) {
  EXPECT_EQ(ScreenOfWindow(GetParam().outer, kSideBySide), GetParam().screen);
}

INSTANTIATE_TEST_SUITE_P(TwoScreens, ScreenChoiceTest,
                         ::testing::Values(ScreenChoiceCase{"WhollyOnTheFirst", kDesigned, 0},
                                           ScreenChoiceCase{"HalfOffTheFirstsBottom", {196, 700, 308, 210}, 0},
                                           ScreenChoiceCase{"MostlyOnTheSecond", {1300, 578, 308, 210}, 1},
                                           ScreenChoiceCase{"MostlyOnTheFirst", {1200, 578, 308, 210}, 0},
                                           ScreenChoiceCase{"BelowTheFirstNearerTheSecond", {1300, 1250, 308, 210}, 1},
                                           ScreenChoiceCase{"FarLeftOfBoth", {-900, 100, 308, 210}, 0},
                                           ScreenChoiceCase{"FarRightOfBoth", {4000, 100, 308, 210}, 1}),
                         RowName());

TEST(OneScreenTest, IsTheChoiceEvenWhenTheWindowIsOffIt) {
  EXPECT_EQ(ScreenOfWindow({5000, 5000, 308, 210}, {{{0, 0, 800, 600}, {0, 0, 800, 600}}}), 0U);
}

}  // namespace
}  // namespace qm47::test
