// The floor the Linux program is measured against within its toolkit: the
// least a Qt Widgets program can do to show the main form's five buttons, with
// their captions and places, and answer its clicks as the program does:
// buOpenConnection opens the port as the program opens it (write-only, no
// controlling tty, no wait for carrier), buSendX and buSendY each write their
// byte, so that its first byte, too, takes two clicks. No class library, no
// description table, no states.
//
//   qm47-floor-qt-widgets [PORT]    PORT defaults to /dev/ttyS0

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

#include "form_buttons.h"

namespace {

namespace form = qm47::form_buttons;

struct Button {
  const form::FormButton& place;
  char byte;  // what its click writes, if anything
};

// The main form's buttons, in the order of their creation.
constexpr Button kButtons[] = {
    {form::kSendX, 'X'}, {form::kSendY, 'Y'}, {form::kCloseConnection, 0}, {form::kQuit, 0}, {form::kOpenConnection, 0},
};
// The client area of the main form under an X server without a window manager.
constexpr int kLeft = 200, kTop = 601, kWidth = 300, kHeight = 183;

}  // namespace

int main(int argc, char** argv) {
  const char* portPath = argc > 1 ? argv[1] : "/dev/ttyS0";
  int argcForQt = 1;
  QApplication application(argcForQt, argv);
  QWidget window;
  window.setWindowTitle("QM47f1");
  window.setGeometry(kLeft, kTop, kWidth, kHeight);

  int port = -1;
  for (const Button& made : kButtons) {
    const form::FormButton& place = made.place;
    auto* button = new QPushButton(place.caption, &window);
    button->setGeometry(place.left, place.top, place.width, place.height);
    const bool opens = &place == &form::kOpenConnection;
    QObject::connect(button, &QPushButton::clicked, [&port, portPath, opens, byte = made.byte] {
      if (opens && port < 0) port = ::open(portPath, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
      if (byte != 0 && (port < 0 || ::write(port, &byte, 1) != 1))
        static_cast<void>(std::fputs("qm47-floor-qt-widgets: cannot send\n", stderr));
    });
  }
  window.show();
  const int status = QApplication::exec();
  if (port >= 0) ::close(port);
  return status;
}
