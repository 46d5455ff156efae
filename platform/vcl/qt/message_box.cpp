// ShowMessage over QMessageBox:
// - the text, no icon, one OK button, the application's title
// - a child of the program's main form, where it has one
// - modal for the whole application, centred on the screen
//
// A child, so that the window system knows the box belongs to that window
// and keeps it above it: on X, WM_TRANSIENT_FOR and the modal hints; on
// Wayland, xdg_toplevel.set_parent, without which a compositor may open the
// box below the window. Where the compositor raises whatever is clicked
// (sway does), the box may still come to lie under its window; it takes its
// keys all the same, and a click brings it back.

#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QString>

#include <dialogs.h>
#include <forms.h>

#include "backend.h"
#include "session_end.h"

namespace {

// The box knows its size only once it lays itself out for showing, which is
// before its window appears: it is centred there. Qt's own placement comes
// earlier, from a size the layout then changes, and on an X display leaves
// the box well off the centre.
class CentredMessageBox : public QMessageBox {
 public:
  explicit CentredMessageBox(QWidget* parent) : QMessageBox(parent) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QPoint centre = screen->availableGeometry().center();
      move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
  }
};

// The box answers its keys from whichever of the program's windows has the
// keyboard. A Wayland compositor gives the keyboard to any window clicked,
// the one the box blocks too (on X, Qt passes the focus on to the box), and
// Qt drops the keys of a blocked window: Return would reach nothing.
void AnswerKeysFromEveryWindow(QMessageBox& box) {
  auto* shortcut = new QShortcut(&box);
  shortcut->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape)});
  shortcut->setContext(Qt::ApplicationShortcut);
  QObject::connect(shortcut, &QShortcut::activated, &box, [&box] { box.button(QMessageBox::Ok)->click(); });
}

QWidget* OwningWindow() {
  const TForm* form = Application.MainForm();
  return form == nullptr ? nullptr : qm47::vcl::qt::NativeWidget(*form);
}

}  // namespace

void ShowMessage(const AnsiString& msg) {
  // A program told to end while it was busy (a write waiting out its time
  // limit) ends without a box on its way out.
  if (qm47::vcl::qt::EndingRequested()) return;
  CentredMessageBox box(OwningWindow());
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(QString::fromLocal8Bit(Application.Title()));
  box.setText(QString::fromLocal8Bit(msg));
  box.setTextFormat(Qt::PlainText);
  box.setStandardButtons(QMessageBox::Ok);
  // Some desktop themes put a tick on OK; the box has no picture at all.
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  box.setWindowModality(Qt::ApplicationModal);
  AnswerKeysFromEveryWindow(box);
  box.exec();
}
