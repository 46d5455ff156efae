// The keyboard focus: its order through the buttons, and where it goes when
// the window first becomes active.

#include <QApplication>

#include "qt_form_fixture.h"

namespace {

using FocusTest = QtFormTest;

TEST_F(FocusTest, FocusChainFollowsTheTabOrder) {
  std::vector<QString> chain;
  QWidget* first = button("buSendX");
  ASSERT_NE(first, nullptr);
  QWidget* widget = first;
  do {
    if (qobject_cast<QPushButton*>(widget) != nullptr) chain.push_back(widget->objectName());
    widget = widget->nextInFocusChain();
  } while (widget != first && chain.size() < 10);

  EXPECT_EQ(chain, (std::vector<QString>{"buSendX", "buSendY", "buCloseConnection", "buQuit", "buOpenConnection"}));
}

// Tab goes forward through the enabled buttons and wraps; Shift+Tab goes back.
TEST_F(FocusTest, TabAndBacktabVisitTheEnabledButtonsInOrder) {
  std::vector<QString> visited;
  runUntilTerminated([&] {
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab}) {
      pressKey(QApplication::focusWidget(), key);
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

// Not Qt's own pick: the first button in tab order that is enabled.
TEST_P(FirstFocusTest, GoesToTheFirstEnabledButtonInTabOrder) {
  if (GetParam().openBeforeShowing) button("buOpenConnection")->click();
  QString focused;
  bool focusedAsTheFormSeesIt = false;
  runUntilTerminated([&] {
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
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
