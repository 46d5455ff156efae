#pragma once
// The main form built from its window description over the Qt backend, with
// helpers that act from inside the running loop or the modal message box.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "fake_winfile.h"
#include "main_form.h"
#include "qm47u1.h"

namespace qm47::test {

class QtFormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The form's top-level window and its buttons, found as a user's tool would.
  QWidget* Window() const;
  QPushButton* Button(const char* name) const;

  // Runs Application.Run with `whenActive` called once the main window has
  // become active.
  void RunUntilTerminated(std::function<void()> whenActive);

  // Answers every message box that the program shows from now on: `inspect`
  // sees it while it is up, then its one button is clicked.
  void AnswerMessageBoxes(std::function<void(QMessageBox&)> inspect = [](QMessageBox&) {});
  // The texts of the boxes answered so far.
  std::vector<QString> answeredTexts;

  TQM47f1* form = nullptr;

 private:
  std::unique_ptr<TQM47f1> owned_;
  QTimer hangGuard_;
  QTimer boxWatch_;
  std::function<void(QMessageBox&)> inspect_;
};

// Key presses as the window system delivers them to the focused widget.
void PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace qm47::test
