#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

#include "poll_until.h"

namespace qm47::desktop {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(25);

// Windows come and go under a test (a message box closes while it is being
// looked at, a run just ended): an X error about one is an answer, not a
// reason to exit.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool Matches(const std::optional<std::string>& shown, std::string_view title, TitleMatch match) {
  if (!shown) return false;
  return match == TitleMatch::Whole ? *shown == title : shown->starts_with(title);
}

}  // namespace

XSession::XSession(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot open X display " + display);
  XSetErrorHandler(IgnoreXError);
  int event, error, major, minor;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    XCloseDisplay(display_);
    throw std::runtime_error("X display " + display + " has no XTest extension");
  }
}

XSession::~XSession() { XCloseDisplay(display_); }

std::optional<std::string> XSession::TitleOf(XWindow window) {
  // Toolkits set the UTF-8 _NET_WM_NAME; older ones only WM_NAME.
  const Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    std::string title(reinterpret_cast<const char*>(data), count);
    XFree(data);
    if (type == utf8) return title;
  }
  char* name = nullptr;
  if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
    std::string title = name;
    XFree(name);
    return title;
  }
  return std::nullopt;
}

std::optional<XWindow> XSession::FindShownWindow(XWindow under, std::string_view title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, under, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<XWindow> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    if (TitleOf(children[i]) == title) {
      found = children[i];
    } else {
      found = FindShownWindow(children[i], title);  // under a window manager's frame
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::optional<XWindow> XSession::WaitForWindowTitled(std::string_view title, std::chrono::milliseconds timeout) {
  return posix::PollUntil(timeout, kPollInterval, [&] { return FindShownWindow(DefaultRootWindow(display_), title); });
}

bool XSession::WaitUntilNoWindow(std::string_view title, std::chrono::milliseconds timeout) {
  return posix::PollUntil(timeout, kPollInterval, [&] { return !FindShownWindow(DefaultRootWindow(display_), title); });
}

std::optional<WindowGeometry> XSession::Geometry(XWindow window) {
  Window root = 0, child = 0;
  int x = 0, y = 0, onScreenX = 0, onScreenY = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(display_, window, &root, &x, &y, &width, &height, &border, &depth) == 0) return std::nullopt;
  if (XTranslateCoordinates(display_, window, root, 0, 0, &onScreenX, &onScreenY, &child) == 0) return std::nullopt;
  return WindowGeometry{onScreenX, onScreenY, static_cast<int>(width), static_cast<int>(height)};
}

WindowGeometry XSession::ScreenGeometry() {
  const int screen = DefaultScreen(display_);
  return WindowGeometry{0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

std::vector<IconImage> XSession::Icons(XWindow window) {
  const Atom netWmIcon = XInternAtom(display_, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<IconImage> found;
  if (XGetWindowProperty(display_, window, netWmIcon, 0, 1L << 24, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success ||
      data == nullptr) {
    return found;
  }
  // Format 32 arrives as longs, whatever their size: width, height, then
  // width * height pixels, picture after picture.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long at = 0; format == 32 && at + 2 <= count;) {
    IconImage image;
    image.width = static_cast<int>(values[at]);
    image.height = static_cast<int>(values[at + 1]);
    const unsigned long size = values[at] * values[at + 1];
    at += 2;
    if (size > count - at) break;  // a truncated picture is no picture
    for (unsigned long i = 0; i < size; ++i) image.pixels.push_back(static_cast<std::uint32_t>(values[at + i]));
    at += size;
    found.push_back(std::move(image));
  }
  XFree(data);
  return found;
}

std::optional<WindowClass> XSession::ClassOf(XWindow window) {
  XClassHint hint{};
  if (XGetClassHint(display_, window, &hint) == 0) return std::nullopt;
  WindowClass result{hint.res_name != nullptr ? hint.res_name : "", hint.res_class != nullptr ? hint.res_class : ""};
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return result;
}

std::optional<XWindow> XSession::TransientFor(XWindow window) {
  ::Window owner = 0;
  if (XGetTransientForHint(display_, window, &owner) == 0) return std::nullopt;
  return owner;
}

void XSession::Click(XWindow window, int x, int y) {
  const auto place = Geometry(window);
  if (!place) throw std::runtime_error("click: the window is gone");
  ClickAt({place->x + x, place->y + y});
  Sync();
}

void XSession::PressKey(XWindow window, std::string_view keysymName) {
  const KeySym keysym = XStringToKeysym(std::string(keysymName).c_str());
  const KeyCode key = XKeysymToKeycode(display_, keysym);
  if (keysym == NoSymbol || key == 0) throw std::invalid_argument("PressKey: no key for " + std::string(keysymName));
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  XTestFakeKeyEvent(display_, key, True, CurrentTime);
  XTestFakeKeyEvent(display_, key, False, CurrentTime);
  XSync(display_, False);
}

void XSession::RequestClose(XWindow window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

void XSession::DestroyAsAnotherClient(XWindow window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

void XSession::WatchMaps() {
  othersMapped_.clear();
  titlesMapped_.clear();
  // Without a window manager, a top-level window's map is reported to
  // whoever watches the root's substructure.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, True);
}

std::vector<std::string> XSession::WindowsMapped() {
  XSync(display_, False);
  static_cast<void>(HandleMaps(std::nullopt, TitleMatch::Whole));
  return titlesMapped_;
}

int XSession::Fd() const { return ConnectionNumber(display_); }

bool XSession::Titled(XWindow window, std::string_view title, TitleMatch match) {
  return Matches(TitleOf(window), title, match);
}

std::optional<XWindow> XSession::MappedWindow(std::string_view title, TitleMatch match) {
  return HandleMaps(title, match);
}

std::optional<XWindow> XSession::HandleMaps(std::optional<std::string_view> title, TitleMatch match) {
  const Window root = DefaultRootWindow(display_);
  std::optional<XWindow> found;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapNotify && event.xmap.event == root) {
      // The title may follow, as a PropertyNotify once we ask for those; one
      // set between the map and the asking comes as none, so the title is
      // read only after asking.
      XSelectInput(display_, event.xmap.window, PropertyChangeMask);
      const auto shown = TitleOf(event.xmap.window);  // one round trip: the bench times what follows the map
      titlesMapped_.push_back(shown.value_or("(gone)"));
      if (title && Matches(shown, *title, match)) {
        if (!found) found = event.xmap.window;
      } else {
        othersMapped_.insert(event.xmap.window);
      }
    } else if (event.type == PropertyNotify && title && othersMapped_.contains(event.xproperty.window) &&
               Titled(event.xproperty.window, *title, match)) {
      othersMapped_.erase(event.xproperty.window);
      if (!found) found = event.xproperty.window;
    }
  }
  return found;
}

std::vector<OtherWindow> XSession::OtherWindowsMapped() {
  std::vector<OtherWindow> others;
  others.reserve(othersMapped_.size());
  for (const XWindow window : othersMapped_) others.push_back({TitleOf(window).value_or(""), Geometry(window)});
  return others;
}

std::optional<Point> XSession::OnScreen(XWindow window, Point inWindow) {
  int x = 0, y = 0;
  Window child = 0;
  if (XTranslateCoordinates(display_, window, DefaultRootWindow(display_), inWindow.x, inWindow.y, &x, &y, &child) == 0)
    return std::nullopt;
  return Point{x, y};
}

void XSession::MoveTo(Point onScreen) { XTestFakeMotionEvent(display_, -1, onScreen.x, onScreen.y, CurrentTime); }
void XSession::Press() { XTestFakeButtonEvent(display_, 1, True, CurrentTime); }
void XSession::Release() { XTestFakeButtonEvent(display_, 1, False, CurrentTime); }

void XSession::ClickAt(Point onScreen) {
  MoveTo(onScreen);
  Press();
  Release();
}

void XSession::Flush() { XFlush(display_); }
void XSession::Sync() { XSync(display_, False); }

}  // namespace qm47::desktop
