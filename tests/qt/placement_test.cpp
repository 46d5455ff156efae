// Where a form's window opens on the screens of tests/qt/screens.json: a
// 1920 x 1080 screen with a 1366 x 768 one to its right. The outer window is
// the client area Qt places plus the frame the backend allows for: 4-pixel
// borders and a 19-pixel caption.

#include <QApplication>
#include <QRect>

#include <memory>

#include "qt_form_fixture.h"
#include "row_name.h"

namespace qm47::test {
namespace {

QRect OuterOf(const QWidget& window) { return window.geometry().adjusted(-4, -23, 4, 4); }

struct PlacementCase {
  const char* name;
  QRect designed;
  QRect placed;
};

class FormPlacementTest : public QtFormTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(FormPlacementTest, OuterWindowKeepsItsPlaceWhereItFitsElseMovesTheLeast) {
  ASSERT_EQ(QApplication::screens().size(), 2) << "the test's screens did not reach Qt";
  const QRect& designed = GetParam().designed;
  auto other = std::make_unique<TForm>(&Application);
  other->SetName("Placed");
  other->SetCaption("Placed");
  other->SetBounds(designed.x(), designed.y(), designed.width(), designed.height());

  QWidget* placed = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "Placed") placed = widget;
  }
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(OuterOf(*placed), GetParam().placed);
  other->Show();
  EXPECT_EQ(OuterOf(*placed), GetParam().placed) << "after showing";
}

INSTANTIATE_TEST_SUITE_P(
    TwoScreens, FormPlacementTest,
    ::testing::Values(PlacementCase{"FitsOnTheLargeScreen", QRect(196, 578, 308, 210), QRect(196, 578, 308, 210)},
                      PlacementCase{"BelowTheLaptopsBottom", QRect(2116, 578, 308, 210), QRect(2116, 558, 308, 210)},
                      PlacementCase{"MostlyOnTheLaptop", QRect(1800, 578, 308, 210), QRect(1920, 558, 308, 210)},
                      PlacementCase{"MostlyOnTheLargeScreen", QRect(1700, 578, 308, 210), QRect(1612, 578, 308, 210)},
                      PlacementCase{"OffBothNearestTheLaptop", QRect(4000, 100, 308, 210), QRect(2978, 100, 308, 210)},
                      PlacementCase{"AboveBoth", QRect(196, -300, 308, 210), QRect(196, 0, 308, 210)}),
    RowName());

}  // namespace
}  // namespace qm47::test
