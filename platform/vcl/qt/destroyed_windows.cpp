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
// Only X has this: other platforms never hand Qt such an event.

#include "destroyed_windows.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QMetaObject>
#include <QWidget>

#include <xcb/xcb.h>

namespace qm47::vcl::qt {

namespace {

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
      // After the event has been dispatched: Qt's own handling of it comes
      // first, and the close may end a loop that this event came through.
      QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    }
    return false;  // Qt sees the event too
  }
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
