// The keys that work the buttons: Return and the keypad's Enter click the
// focused button, as Space does; the arrow keys move the focus to the
// previous or next button in tab order, over the disabled ones, as the
// table every backend shares has it.

#include <QApplication>

#include <vector>

#include "arrow_key_cases.h"
#include "qt_form_fixture.h"
#include "row_name.h"

namespace qm47::test {
namespace {

QString FocusedName() {
  return QApplication::focusWidget() == nullptr ? QString() : QApplication::focusWidget()->objectName();
}

struct ClickKeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

class ClickKeyTest : public QtFormTest, public ::testing::WithParamInterface<ClickKeyCase> {
 protected:
  // Every button records its clicks instead of doing its work.
  void RecordClicks() {
    for (TButton* each : form->TabOrderList()) {
      each->OnClick = [this](TObject* sender) { clicked.push_back(static_cast<TButton*>(sender)->Name()); };
    }
  }
  std::vector<AnsiString> clicked;
};

// At start the focus is on Quit; then it is put on Open.
TEST_P(ClickKeyTest, ClicksTheFocusedButtonAndNoOther) {
  RecordClicks();
  RunUntilTerminated([&] {
    PressKey(QApplication::focusWidget(), GetParam().key, GetParam().modifiers);
    Button("buOpenConnection")->setFocus(Qt::TabFocusReason);
    PressKey(QApplication::focusWidget(), GetParam().key, GetParam().modifiers);
    Application.Terminate();
  });
  EXPECT_EQ(clicked, (std::vector<AnsiString>{"buQuit", "buOpenConnection"}));
}

INSTANTIATE_TEST_SUITE_P(Keys, ClickKeyTest,
                         ::testing::Values(ClickKeyCase{"Return", Qt::Key_Return, Qt::NoModifier},
                                           ClickKeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
                                           ClickKeyCase{"Space", Qt::Key_Space, Qt::NoModifier}),
                         RowName());

// What the program itself does with it: Return at start is Quit.
using ReturnKeyTest = QtFormTest;

TEST_F(ReturnKeyTest, AtStartEndsTheLoop) {
  RunUntilTerminated([] { PressKey(QApplication::focusWidget(), Qt::Key_Return); });
  EXPECT_TRUE(Application.Terminated());
}

Qt::Key QtKeyOf(Arrow arrow) {
  switch (arrow) {
    case Arrow::Up:
      return Qt::Key_Up;
    case Arrow::Down:
      return Qt::Key_Down;
    case Arrow::Left:
      return Qt::Key_Left;
    case Arrow::Right:
      return Qt::Key_Right;
  }
  return Qt::Key_unknown;
}

class ArrowKeyTest : public QtFormTest, public ::testing::WithParamInterface<ArrowKeyCase> {};

TEST_P(ArrowKeyTest, MovesTheFocusToTheNearestEnabledButtonInTabOrder) {
  if (GetParam().connection == Connection::Connected) Button("buOpenConnection")->click();
  QString focused;
  RunUntilTerminated([&] {
    Button(GetParam().from)->setFocus(Qt::TabFocusReason);
    PressKey(QApplication::focusWidget(), QtKeyOf(GetParam().key));
    focused = FocusedName();
    Application.Terminate();
  });
  EXPECT_EQ(focused, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Arrows, ArrowKeyTest, ::testing::ValuesIn(kArrowKeyCases), RowName());

}  // namespace
}  // namespace qm47::test
