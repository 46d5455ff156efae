#pragma once
// Hands and eyes on an X display, for a test or the bench: finds top-level
// windows by title, clicks and types with XTest as a user would, and asks
// windows to close. For timing, it also sees windows being mapped the moment
// the server reports them, and queues clicks that go out on Flush() with no
// round trip, so the time taken after the flush is the time the click left.
// Xlib stays inside x_session.cpp, so its macros never meet the callers' code.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "window_geometry.h"

// Xlib's own name for its Display, declared here so that Xlib.h is not needed.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier)

namespace qm47::desktop {

using XWindow = unsigned long;

// One picture of a window's icon as the window manager reads it
// (_NET_WM_ICON): rows top to bottom, each pixel 0xAARRGGBB.
struct IconImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// WM_CLASS: the instance name and the class name.
struct WindowClass {
  std::string instance, className;
};

struct Point {
  int x, y;
};

enum class TitleMatch {
  Whole,
  Start,  // a title that begins with the text (a peer's title names its port)
};

class XSession {
 public:
  // Throws std::runtime_error when the display cannot be opened or has no XTest.
  explicit XSession(const std::string& display);
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  ~XSession();

  // Windows found by looking at the window tree, asked again until the
  // timeout: any shown window, also one mapped before the asking and one
  // under a window manager's frame (the Wine tests run under openbox). The
  // tests' way; maps (WatchMaps, below) are the bench's, which times them.
  //
  // The first shown window whose title is exactly `title`, waiting for it up
  // to the timeout.
  std::optional<XWindow> WaitForWindowTitled(std::string_view title, std::chrono::milliseconds timeout);
  // True once no shown window is titled `title` (within the timeout).
  bool WaitUntilNoWindow(std::string_view title, std::chrono::milliseconds timeout);

  // Empty once the window is gone.
  std::optional<WindowGeometry> Geometry(XWindow window);
  // The screen's size in pixels.
  WindowGeometry ScreenGeometry();
  // Every picture of the window's icon; empty when it has none.
  std::vector<IconImage> Icons(XWindow window);
  std::optional<WindowClass> ClassOf(XWindow window);
  // WM_TRANSIENT_FOR: the window that `window` belongs to, as a dialog to
  // its main window; none when it has no such hint.
  std::optional<XWindow> TransientFor(XWindow window);

  // A left click at (x, y) relative to the window's top-left corner.
  void Click(XWindow window, int x, int y);
  // Gives the window the keyboard focus, as a window manager would, then
  // presses and releases the key (an X keysym name: "Return", "space", "x").
  void PressKey(XWindow window, std::string_view keysymName);
  // What a window manager's close box does: WM_DELETE_WINDOW, which the
  // program may answer as it likes (unlike destroying the window).
  void RequestClose(XWindow window);
  // What `xdotool windowclose` or any other client's XDestroyWindow does:
  // the window is gone without its owner being asked.
  void DestroyAsAnotherClient(XWindow window);

  // Windows found by their maps, not by looking: every top-level window the
  // server maps is noted, however briefly it stays (a window that comes and
  // goes between two looks at the screen is still seen), at the moment its
  // map is read (the bench times starts by it).
  //
  // Drops every event received so far and, from here on, hears of each
  // top-level window the server maps (without a window manager in between).
  void WatchMaps();
  // The titles of the windows mapped since WatchMaps, in order ("(gone)"
  // for one that was destroyed before its title could be read).
  std::vector<std::string> WindowsMapped();
  // For timing. The connection's descriptor, readable when the server has
  // sent something.
  int Fd() const;
  // Handles the events received so far: the top-level window whose title
  // matches, once it is mapped (also when its title comes only after the
  // map). Only after WatchMaps().
  std::optional<XWindow> MappedWindow(std::string_view title, TitleMatch match = TitleMatch::Whole);
  // The top-level windows mapped since WatchMaps() that have never had a
  // title that matched MappedWindow's, with their titles and geometry. Noted
  // by MappedWindow, as it handles the events.
  std::vector<OtherWindow> OtherWindowsMapped();
  // The screen position of a point of the window (a round trip).
  std::optional<Point> OnScreen(XWindow window, Point inWindow);
  // Queued, not sent: Flush() sends them, Sync() sends them and waits until
  // the server has taken them.
  void MoveTo(Point onScreen);
  void Press();
  void Release();
  void ClickAt(Point onScreen);
  void Flush();
  void Sync();

 private:
  std::optional<XWindow> FindShownWindow(XWindow under, std::string_view title);
  // Handles the map events received so far (see WatchMaps): the first
  // window titled `title`, when one is asked for.
  std::optional<XWindow> HandleMaps(std::optional<std::string_view> title, TitleMatch match);
  std::optional<std::string> TitleOf(XWindow window);
  bool Titled(XWindow window, std::string_view title, TitleMatch match);

  _XDisplay* display_;
  std::set<XWindow> othersMapped_;
  std::vector<std::string> titlesMapped_;
};

}  // namespace qm47::desktop
