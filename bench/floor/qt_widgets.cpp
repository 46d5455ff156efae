// The floor the Linux program is measured against within its toolkit: the
// least a Qt Widgets program can do to show the main form's five buttons, with
// their captions and places, and answer a click with a byte on the port.
// Every button's click writes one "X" to the port, opened on the first click
// as the program opens it on buOpenConnection (write-only, no controlling
// tty, no wait for carrier). No class library, no description table.
//
//   qm47-floor-qt-widgets [PORT]    PORT defaults to /dev/ttyS0

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

namespace {

struct Button {
  const char* caption;
  int left, top, width, height;
};

// The main form's buttons in its client area.
constexpr Button kButtons[] = {
    {"buSendX", 8, 40, 75, 25},           {"buSendY", 8, 72, 75, 25},
    {"buCloseConnection", 160, 8, 113, 25}, {"buQuit", 160, 72, 75, 25},
    {"buOpenConnection", 8, 8, 129, 25},
};
// The client area of the main form under an X server without a window manager.
constexpr int kLeft = 200, kTop = 601, kWidth = 300, kHeight = 183;
constexpr char kByte = 'X';

}  // namespace

int main(int argc, char** argv) {
  const char* portPath = argc > 1 ? argv[1] : "/dev/ttyS0";
  int argcForQt = 1;
  QApplication application(argcForQt, argv);
  QWidget window;
  window.setWindowTitle("QM47f1");
  window.setGeometry(kLeft, kTop, kWidth, kHeight);

  int port = -1;
  for (const Button& place : kButtons) {
    auto* button = new QPushButton(place.caption, &window);
    button->setGeometry(place.left, place.top, place.width, place.height);
    QObject::connect(button, &QPushButton::clicked, [&port, portPath] {
      if (port < 0) port = ::open(portPath, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
      if (port < 0 || ::write(port, &kByte, 1) != 1)
        static_cast<void>(std::fputs("qm47-floor-qt-widgets: cannot send\n", stderr));
    });
  }
  window.show();
  const int status = QApplication::exec();
  if (port >= 0) ::close(port);
  return status;
}
