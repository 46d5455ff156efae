// The main window as Qt shows it: where it is, how big its client area is,
// and the five buttons on it as designed.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>

#include "designed_buttons.h"
#include "qt_form_fixture.h"
#include "row_name.h"

namespace qm47::test {
namespace {

class ButtonLayoutTest : public QtFormTest, public ::testing::WithParamInterface<DesignedButton> {};

TEST_P(ButtonLayoutTest, IsAPushButtonOnTheMainWindowAsDesigned) {
  const DesignedButton& row = GetParam();
  form->Show();
  QPushButton* pushButton = Button(row.name);
  ASSERT_NE(pushButton, nullptr);

  EXPECT_EQ(pushButton->text(), row.caption);
  EXPECT_EQ(pushButton->geometry(), QRect(row.left, row.top, row.width, row.height));
  EXPECT_TRUE(Window()->rect().contains(pushButton->geometry())) << "cut off by the window's edge";
  EXPECT_EQ(pushButton->isEnabled(), row.enabledAtStart);
  EXPECT_TRUE(pushButton->isVisible());
  EXPECT_EQ(pushButton->focusPolicy(), Qt::StrongFocus);
}

INSTANTIATE_TEST_SUITE_P(MainForm, ButtonLayoutTest, ::testing::ValuesIn(kDesignedButtons), RowName());

using MainWindowTest = QtFormTest;

TEST_F(MainWindowTest, HoldsExactlyTheFiveButtons) {
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Window()->findChildren<QPushButton*>().size(), 5);
}

// 196,578 308 x 210 outside is the client area of a framed window at
// 96 dpi: 4-pixel borders and a 19-pixel caption.
TEST_F(MainWindowTest, ClientAreaSitsInsideTheDescribedOuterWindow) {
  QWidget* main = Window();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->geometry(), QRect(200, 601, 300, 183));
  form->Show();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(main->geometry(), QRect(200, 601, 300, 183)) << "after showing";
}

TEST_F(MainWindowTest, IsANormalSizeableTopLevelWindowWithTheFormsCaption) {
  QWidget* main = Window();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->isWindow());
  EXPECT_EQ(main->windowTitle(), "QM47f1");
  EXPECT_EQ(main->windowType(), Qt::Window);
  EXPECT_NE(main->minimumSize(), main->maximumSize());
  EXPECT_FALSE(form->Visible()) << "shown only by Run or Show";
}

// Tools, and these tests, find the widgets by their objectName: the
// component's name, whenever it is set, whatever the caption.
TEST_F(MainWindowTest, WidgetsAreNamedAfterTheirComponents) {
  QWidget* main = Window();
  ASSERT_NE(main, nullptr);
  form->buQuit->SetCaption("Quit");
  ASSERT_NE(Button("buQuit"), nullptr) << "the caption renamed the button";
  EXPECT_EQ(Button("buQuit")->text(), "Quit");

  form->buQuit->SetName("buEnd");
  EXPECT_EQ(Button("buQuit"), nullptr);
  ASSERT_NE(Button("buEnd"), nullptr);
  EXPECT_EQ(Button("buEnd")->text(), "Quit");
  form->SetName("Renamed");
  EXPECT_EQ(main->objectName(), "Renamed");
  EXPECT_EQ(main->windowTitle(), "QM47f1");
}

TEST_F(MainWindowTest, TextIsElevenPixelsHighInASansSerifFace) {
  QWidget* main = Window();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->font().pixelSize(), 11);
  EXPECT_EQ(Button("buQuit")->font().pixelSize(), 11) << "the buttons take the form's font";
  EXPECT_EQ(main->font().styleHint(), QFont::SansSerif);
}

// The description's colours are the desktop's: the window's background, and
// the text the window draws itself; the buttons keep the desktop's button
// colours, as push buttons do on Windows. The desktop's button face is
// also its window colour, so only other colours than the description's
// show that the form's own are read.
struct ColourRow {
  const char* name;
  bool recoloured;
  TColor background;
  TColor text;
  QPalette::ColorRole desktopBackground;
  QPalette::ColorRole desktopText;
};

class FormColourTest : public QtFormTest, public ::testing::WithParamInterface<ColourRow> {};

TEST_P(FormColourTest, WindowShowsItsColoursAndTheButtonsTheirOwn) {
  const ColourRow& row = GetParam();
  QWidget* main = Window();
  ASSERT_NE(main, nullptr);
  if (row.recoloured) {
    form->SetColor(row.background);
    TFontDescription font = form->Font();
    font.Color = row.text;
    form->SetFont(font);
  }
  const QPalette desktop = QApplication::palette();
  ASSERT_NE(desktop.color(QPalette::Button), desktop.color(QPalette::WindowText)) << "the desktop's colours are alike";
  EXPECT_EQ(main->palette().color(QPalette::Window), desktop.color(row.desktopBackground));
  EXPECT_TRUE(main->autoFillBackground());
  EXPECT_EQ(main->palette().color(QPalette::WindowText), desktop.color(row.desktopText));
  EXPECT_EQ(main->grab().toImage().pixelColor(2, 2), desktop.color(row.desktopBackground)) << "the background as drawn";
  EXPECT_EQ(Button("buQuit")->palette().color(QPalette::ButtonText), desktop.color(QPalette::ButtonText));
  EXPECT_EQ(Button("buQuit")->palette().color(QPalette::Button), desktop.color(QPalette::Button));
}

INSTANTIATE_TEST_SUITE_P(Colours, FormColourTest,
                         ::testing::Values(ColourRow{"AsDescribed", false, TColor::clBtnFace, TColor::clWindowText,
                                                     QPalette::Button, QPalette::WindowText},
                                           ColourRow{"Swapped", true, TColor::clWindowText, TColor::clBtnFace,
                                                     QPalette::WindowText, QPalette::Button}),
                         RowName());

}  // namespace
}  // namespace qm47::test
