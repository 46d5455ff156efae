// The floor the Linux program is measured against: the least a program can do
// to show a window like the main form's and answer a click with a byte on the
// port. Plain Xlib, no toolkit. Every button release in the window writes one
// "X" to the port, opened on the first release as the program opens it on
// buOpenConnection (write-only, no controlling tty, no wait for carrier).
//
//   qm47-floor-xlib [PORT]    PORT defaults to /dev/ttyS0

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "retry_on_interrupt.h"

namespace {

// The main form's client area under an X server without a window manager.
constexpr int kLeft = 200, kTop = 601, kWidth = 300, kHeight = 183;
constexpr char kTitle[] = "QM47f1";
constexpr unsigned char kByte = 'X';

class Port {
 public:
  explicit Port(const char* path) : path_(path) {}
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;
  ~Port() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Send(unsigned char byte) {
    if (fd_ < 0) fd_ = ::open(path_, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return false;
    for (;;) {
      const ssize_t sent = qm47::posix::RetryOnInterrupt([&] { return ::write(fd_, &byte, 1); });
      if (sent == 1) return true;
      if (sent < 0 && errno == EAGAIN) {
        pollfd writable{fd_, POLLOUT, 0};
        if (::poll(&writable, 1, 2000) > 0) continue;
      }
      return false;
    }
  }

 private:
  const char* path_;
  int fd_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  Port port(argc > 1 ? argv[1] : "/dev/ttyS0");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    static_cast<void>(std::fputs("qm47-floor-xlib: cannot open the display\n", stderr));
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), kLeft, kTop, kWidth, kHeight, 0,
                                            BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, kTitle);
  // Where the position comes from when there is no window manager to ask.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = kLeft;
  hints.y = kTop;
  hints.width = kWidth;
  hints.height = kHeight;
  XSetWMNormalHints(display, window, &hints);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XSelectInput(display, window, ButtonPressMask | ButtonReleaseMask | ExposureMask);
  XMapWindow(display, window);
  XFlush(display);

  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ButtonRelease && !port.Send(kByte))
      static_cast<void>(std::fputs("qm47-floor-xlib: cannot send\n", stderr));
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) break;
  }
  XCloseDisplay(display);
  return 0;
}
