#include "x_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace qm47::bench {
namespace {

// A window can go while it is looked at (a run just ended): not fatal.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XProbe::XProbe(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot open X display " + display);
  XSetErrorHandler(ignoreXError);
  int event, error, major, minor;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    XCloseDisplay(display_);
    throw std::runtime_error("X display " + display + " has no XTest extension");
  }
  // Without a window manager, a top-level window's map is reported to
  // whoever watches the root's substructure, as the server does it.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

XProbe::~XProbe() { XCloseDisplay(display_); }

int XProbe::fd() const { return ConnectionNumber(display_); }

void XProbe::forgetEvents() { XSync(display_, True); }

bool XProbe::titled(XWindow window, std::string_view title) {
  const Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    const bool same = type == utf8 && std::string_view(reinterpret_cast<const char*>(data), count) == title;
    XFree(data);
    if (same) return true;
  }
  char* name = nullptr;
  if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
    const bool same = title == name;
    XFree(name);
    return same;
  }
  return false;
}

std::optional<XWindow> XProbe::mappedWindow(std::string_view title) {
  const Window root = DefaultRootWindow(display_);
  std::optional<XWindow> found;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (found) continue;
    if (event.type == MapNotify && event.xmap.event == root) {
      if (titled(event.xmap.window, title))
        found = event.xmap.window;
      else  // the title may follow
        XSelectInput(display_, event.xmap.window, PropertyChangeMask);
    } else if (event.type == PropertyNotify && titled(event.xproperty.window, title)) {
      found = event.xproperty.window;
    }
  }
  return found;
}

std::optional<Point> XProbe::onScreen(XWindow window, Point inWindow) {
  int x = 0, y = 0;
  Window child = 0;
  if (XTranslateCoordinates(display_, window, DefaultRootWindow(display_), inWindow.x, inWindow.y, &x, &y, &child) ==
      0)
    return std::nullopt;
  return Point{x, y};
}

void XProbe::moveTo(Point onScreen) { XTestFakeMotionEvent(display_, -1, onScreen.x, onScreen.y, CurrentTime); }
void XProbe::press() { XTestFakeButtonEvent(display_, 1, True, CurrentTime); }
void XProbe::release() { XTestFakeButtonEvent(display_, 1, False, CurrentTime); }

void XProbe::clickAt(Point onScreen) {
  moveTo(onScreen);
  press();
  release();
}

void XProbe::flush() { XFlush(display_); }
void XProbe::sync() { XSync(display_, False); }

}  // namespace qm47::bench
