// Windows destroyed by other X clients, over the X server's DestroyNotify:
// - CloseWindowsDestroyedByOthers: such a window counts as closed by its
//   close box
//
// Another X client may destroy one of our top-level windows without asking
// (XDestroyWindow; `xdotool windowclose` does just that). Qt then keeps the
// widget as if it were still up, and a main window gone that way would
// leave the program running with nothing to end it, holding the port. The
// X server's DestroyNotify for the window is taken as its close box: the
// window's own close handling decides, and for the main form that ends the
// program as Quit does, giving the port back.
// A server that shuts down sends the same event: under XWayland the
// compositor going takes its window manager's frames with it, and so our
// windows, a few milliseconds before the server itself ends. That is a lost
// display, not a close (exit 1, not 0), so the close waits a moment and is
// made only if the server still answers then.
// Only X has this: other platforms never hand Qt such an event.

#include "destroyed_windows.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

namespace qm47::vcl::qt {

namespace {

// Weston's XWayland ends within about 5 ms of the frames going; this leaves
// room for a loaded machine, and a user who destroys the window sees the
// program end this much later.
constexpr std::chrono::milliseconds kServerShutdownGrace{300};

bool ServerAnswers() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return false;
  xcb_connection_t* connection = x11->connection();
  const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
  // No reply: the connection has ended, and Qt's own handling of that ends
  // the program as a lost display.
  return reply != nullptr;
}

// Closes, a moment after their DestroyNotify, the windows it was given, if
// the server still answers then. A timer event of its own, not a functor
// handed to QTimer: the static analysis follows this without a false leak.
class PendingCloses final : public QObject {
 public:
  void Add(QWidget* window) {
    windows_.emplace_back(window);
    if (timer_ == 0) timer_ = startTimer(kServerShutdownGrace);
  }

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != timer_) {
      QObject::timerEvent(event);
      return;
    }
    killTimer(timer_);
    timer_ = 0;
    const std::vector<QPointer<QWidget>> windows = std::exchange(windows_, {});
    if (!ServerAnswers()) return;
    // A widget gone meanwhile is not closed.
    for (const QPointer<QWidget>& window : windows) {
      if (window) window->close();
    }
  }

 private:
  std::vector<QPointer<QWidget>> windows_;
  int timer_ = 0;
};

class DestroyedWindowWatch final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    for (QWidget* window : QApplication::topLevelWidgets()) {
      // internalWinId: a window that has none yet is not this one, and
      // asking winId() would make one.
      if (window->internalWinId() != destroyed->window) continue;
      // Also after the event has been dispatched: Qt's own handling of it
      // comes first, and the close may end a loop that this event came
      // through.
      closes_.Add(window);
    }
    return false;  // Qt sees the event too
  }

 private:
  PendingCloses closes_;
};

}  // namespace

void CloseWindowsDestroyedByOthers() {
  // Lives as long as the process: Qt may hand it events until the very end.
  static DestroyedWindowWatch watch;
  static bool installed = false;
  if (installed) return;
  installed = true;
  QCoreApplication::instance()->installNativeEventFilter(&watch);
}

}  // namespace qm47::vcl::qt
