// Application.Run: it shows the main form, and each way the user has of
// leaving ends it, without a question and without closing the port.

#include <QApplication>
#include <QMouseEvent>

#include "qt_form_fixture.h"
#include "row_name.h"

namespace qm47::test {
namespace {

void ClickWithTheMouse(QWidget* target) {
  const QPointF inside = QRectF(target->rect()).center();
  const QPointF global = target->mapToGlobal(inside);
  QMouseEvent press(QEvent::MouseButtonPress, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

struct LeaveCase {
  const char* name;
  std::function<void(QWidget* window, QPushButton* quit)> leave;
};

class LeaveTest : public QtFormTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, EndsRun) {
  Button("buOpenConnection")->click();
  AnswerMessageBoxes();
  bool shownWhileRunning = false;
  RunUntilTerminated([&] {
    shownWhileRunning = form->Visible();
    GetParam().leave(Window(), Button("buQuit"));
  });

  EXPECT_TRUE(shownWhileRunning);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_TRUE(answeredTexts.empty()) << "asked before leaving";
  EXPECT_TRUE(FileApi().closes.empty()) << "the system releases the port";
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveTest,
                         ::testing::Values(LeaveCase{"CloseBox",
                                                     [](QWidget* window, QPushButton*) { window->close(); }},
                                           LeaveCase{"QuitClicked", [](QWidget*, QPushButton* quit) { quit->click(); }},
                                           LeaveCase{"QuitClickedWithTheMouse",
                                                     [](QWidget*, QPushButton* quit) { ClickWithTheMouse(quit); }},
                                           LeaveCase{"SpaceOnTheFocusedQuit",
                                                     [](QWidget*, QPushButton* quit) {
                                                       quit->setFocus();
                                                       PressKey(QApplication::focusWidget(), Qt::Key_Space);
                                                     }}),
                         RowName());

using RunTest = QtFormTest;

TEST_F(RunTest, TerminateBeforeRunMakesRunReturnAtOnceWithoutShowing) {
  Application.Terminate();
  Application.Run();
  EXPECT_FALSE(form->Visible());
}

}  // namespace
}  // namespace qm47::test
