// The keyboard focus: its order through the buttons, and where it goes when
// the window first becomes active.

#include <QApplication>

#include <memory>

#include "qt_form_fixture.h"
#include "row_name.h"

namespace qm47::test {
namespace {

// The buttons in Qt's focus chain, once round from `first`.
std::vector<QString> FocusChainFrom(QWidget* first) {
  std::vector<QString> chain;
  QWidget* widget = first;
  do {
    if (qobject_cast<QPushButton*>(widget) != nullptr) chain.push_back(widget->objectName());
    widget = widget->nextInFocusChain();
  } while (widget != first && chain.size() < 10);
  return chain;
}

// The main form creates its buttons in tab order; this one does not, and it
// has five: with three, any one link of the order set alone already gives
// the right ring, so a backend that set only the first or only the last
// link would pass unseen.
class TReorderedForm : public TForm {
 public:
  explicit TReorderedForm(TComponent* owner) : TForm(owner) {}
  TButton* createdFirst = nullptr;
  TButton* createdSecond = nullptr;
  TButton* createdThird = nullptr;
  TButton* createdFourth = nullptr;
  TButton* createdFifth = nullptr;
  static const TWindowDescription<TReorderedForm, 5> WindowDescription;
};

const TWindowDescription<TReorderedForm, 5> TReorderedForm::WindowDescription = {
    {"Reordered",
     "Reordered",
     0,
     0,
     308,
     210,
     TColor::clBtnFace,
     {"MS Sans Serif", -11, TFontCharset::DEFAULT_CHARSET, TColor::clWindowText},
     96,
     13,
     false},
    {
        {"createdFirst", "createdFirst", 8, 8, 75, 25, true, 1, &TReorderedForm::createdFirst, nullptr},
        {"createdSecond", "createdSecond", 8, 40, 75, 25, true, 3, &TReorderedForm::createdSecond, nullptr},
        {"createdThird", "createdThird", 8, 72, 75, 25, true, 0, &TReorderedForm::createdThird, nullptr},
        {"createdFourth", "createdFourth", 8, 104, 75, 25, true, 4, &TReorderedForm::createdFourth, nullptr},
        {"createdFifth", "createdFifth", 8, 136, 75, 25, true, 2, &TReorderedForm::createdFifth, nullptr},
    },
};

using FocusTest = QtFormTest;

TEST_F(FocusTest, FocusChainFollowsTheTabOrder) {
  ASSERT_NE(Button("buSendX"), nullptr);
  EXPECT_EQ(FocusChainFrom(Button("buSendX")),
            (std::vector<QString>{"buSendX", "buSendY", "buCloseConnection", "buQuit", "buOpenConnection"}));
}

TEST_F(FocusTest, FocusChainFollowsTheTabOrderRatherThanTheCreationOrder) {
  TReorderedForm* reordered = nullptr;
  Application.CreateForm(reordered);
  std::unique_ptr<TReorderedForm> owned(reordered);

  QPushButton* first = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == "Reordered") first = window->findChild<QPushButton*>("createdThird");
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FocusChainFrom(first),
            (std::vector<QString>{"createdThird", "createdFirst", "createdFifth", "createdSecond", "createdFourth"}));
}

// Tab goes forward through the enabled buttons and wraps; Shift+Tab goes back.
TEST_F(FocusTest, TabAndBacktabVisitTheEnabledButtonsInOrder) {
  std::vector<QString> visited;
  RunUntilTerminated([&] {
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab}) {
      PressKey(QApplication::focusWidget(), key);
      visited.push_back(QApplication::focusWidget() == nullptr ? "" : QApplication::focusWidget()->objectName());
    }
    Application.Terminate();
  });
  EXPECT_EQ(visited, (std::vector<QString>{"buOpenConnection", "buQuit", "buOpenConnection"}));
}

struct FirstFocusCase {
  const char* name;
  bool openBeforeShowing;
  const char* focused;
};

class FirstFocusTest : public QtFormTest, public ::testing::WithParamInterface<FirstFocusCase> {};

// The first button in tab order that is enabled.
TEST_P(FirstFocusTest, GoesToTheFirstEnabledButtonInTabOrder) {
  if (GetParam().openBeforeShowing) Button("buOpenConnection")->click();
  QString focused;
  bool focusedAsTheFormSeesIt = false;
  RunUntilTerminated([&] {
    focused = QApplication::focusWidget() == nullptr ? "" : QApplication::focusWidget()->objectName();
    TButton* expected = GetParam().openBeforeShowing ? form->buSendX : form->buQuit;
    focusedAsTheFormSeesIt = expected->Focused();
    Application.Terminate();
  });
  EXPECT_EQ(focused, GetParam().focused);
  EXPECT_TRUE(focusedAsTheFormSeesIt);
}

INSTANTIATE_TEST_SUITE_P(States, FirstFocusTest,
                         ::testing::Values(FirstFocusCase{"NotConnected", false, "buQuit"},
                                           FirstFocusCase{"Connected", true, "buSendX"}),
                         RowName());

}  // namespace
}  // namespace qm47::test
