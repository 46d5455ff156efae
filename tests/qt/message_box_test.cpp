// ShowMessage as the user meets it: a modal box over the blocked main window,
// and the handler that showed it waiting until it is dismissed.

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

#include "qt_form_fixture.h"

namespace qm47::test {
namespace {

// Whether Qt holds the window's input back for a modal one.
class BlockedWatch : public QObject {
 public:
  bool blocked = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) blocked = true;
    if (event->type() == QEvent::WindowUnblocked) blocked = false;
    return QObject::eventFilter(watched, event);
  }
};

class MessageBoxTest : public QtFormTest {
 protected:
  // What gives the window system the box's parent (WM_TRANSIENT_FOR on X,
  // xdg_toplevel.set_parent on Wayland), so that it stays above the form.
  void ExpectAChildOfTheForm(const QMessageBox& box) {
    EXPECT_EQ(box.parentWidget(), Window());
    ASSERT_NE(box.windowHandle(), nullptr);
    EXPECT_EQ(box.windowHandle()->transientParent(), Window()->windowHandle());
  }
};

TEST_F(MessageBoxTest, FailedOpenShowsAModalBoxAndTheClickWaitsForIt) {
  FileApi().nextHandle = INVALID_HANDLE_VALUE;
  form->Show();
  ASSERT_NE(Window()->windowHandle(), nullptr);
  BlockedWatch mainWindow;
  Window()->windowHandle()->installEventFilter(&mainWindow);

  bool clickReturned = false;
  bool seen = false;
  AnswerMessageBoxes([&](QMessageBox& box) {
    seen = true;
    EXPECT_FALSE(clickReturned) << "the click went on while the box was up";
    EXPECT_EQ(box.text(), "Unable to open COM1");
    EXPECT_EQ(box.windowTitle(), QString::fromStdString(Application.Title()));
    EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
    ASSERT_EQ(box.buttons().size(), 1);
    EXPECT_EQ(box.buttons().front()->text().remove('&'), "OK");
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(mainWindow.blocked) << "the main window still takes input";
    ExpectAChildOfTheForm(box);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offCentre = box.frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offCentre.x()), 2)
        << "box spans x " << box.frameGeometry().left() << ".." << box.frameGeometry().right();
    EXPECT_LE(std::abs(offCentre.y()), 2)
        << "box spans y " << box.frameGeometry().top() << ".." << box.frameGeometry().bottom();
  });

  Button("buOpenConnection")->click();
  clickReturned = true;

  EXPECT_TRUE(seen) << "no message box";
  EXPECT_FALSE(mainWindow.blocked) << "still blocked after the box went";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The title comes from the executable, here the test program's own name.
TEST_F(MessageBoxTest, TitleIsTheExecutablesName) { EXPECT_EQ(Application.Title(), "qm47_qt_tests"); }

TEST_F(MessageBoxTest, FailedSendShowsItsTextAndTheConnectionStays) {
  form->Show();
  Button("buOpenConnection")->click();
  FileApi().writeResult = FALSE;
  AnswerMessageBoxes([this](QMessageBox& box) { ExpectAChildOfTheForm(box); });

  Button("buSendX")->click();

  EXPECT_EQ(answeredTexts, std::vector<QString>{"Unable to send"});
  EXPECT_TRUE(Button("buSendY")->isEnabled());
}

}  // namespace
}  // namespace qm47::test
