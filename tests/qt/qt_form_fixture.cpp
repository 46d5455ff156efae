#include "qt_form_fixture.h"

#include <QApplication>
#include <QKeyEvent>

namespace qm47::test {

void QtFormTest::SetUp() {
  ResetFakePlatform();
  owned_ = CreateMainForm();
  form = owned_.get();

  // A loop still going after 10 s is a hang: the test fails, and every loop,
  // the main one and any modal one, is told to end.
  hangGuard_.setSingleShot(true);
  QObject::connect(&hangGuard_, &QTimer::timeout, [] {
    ADD_FAILURE() << "still waiting after 10 s";
    Application.Terminate();
    QCoreApplication::exit(1);
  });
  hangGuard_.start(10'000);
}

void QtFormTest::TearDown() {
  hangGuard_.stop();
  boxWatch_.stop();
  owned_.reset();
}

QWidget* QtFormTest::Window() const {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "QM47f1") return widget;
  }
  return nullptr;
}

QPushButton* QtFormTest::Button(const char* name) const {
  QWidget* main = Window();
  return main == nullptr ? nullptr : main->findChild<QPushButton*>(name);
}

void QtFormTest::RunUntilTerminated(std::function<void()> whenActive) {
  QTimer activeWatch;
  QObject::connect(&activeWatch, &QTimer::timeout, [&] {
    if (QApplication::activeWindow() == nullptr || QApplication::activeWindow() != Window()) return;
    activeWatch.stop();
    whenActive();
  });
  activeWatch.start(10);

  Application.Run();
}

void QtFormTest::AnswerMessageBoxes(std::function<void(QMessageBox&)> inspect) {
  inspect_ = std::move(inspect);
  boxWatch_.disconnect();
  QObject::connect(&boxWatch_, &QTimer::timeout, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    answeredTexts.push_back(box->text());
    inspect_(*box);
    if (box->buttons().isEmpty()) {
      box->done(0);
    } else {
      box->buttons().front()->click();
    }
  });
  boxWatch_.start(10);
}

void PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &release);
}

}  // namespace qm47::test
