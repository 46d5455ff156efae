#pragma once
// A test's hands and eyes on an X display: finds top-level windows by title,
// clicks and types with XTest as a user would, and asks windows to close.
// Xlib stays inside x_session.cpp, so its macros never meet a test's code.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;

namespace qm47::e2e {

using XWindow = unsigned long;

struct WindowGeometry {
  int x, y;  // of the X window's top-left corner on the screen
  int width, height;
};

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

class XSession {
 public:
  // Throws std::runtime_error when the display cannot be opened.
  explicit XSession(const std::string& display);
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  ~XSession();

  // The first shown window whose title is exactly `title`, waiting for it up
  // to the timeout.
  std::optional<XWindow> findWindow(std::string_view title, std::chrono::milliseconds timeout);
  // True once no shown window is titled `title` (within the timeout).
  bool waitUntilNoWindow(std::string_view title, std::chrono::milliseconds timeout);

  // Empty once the window is gone.
  std::optional<WindowGeometry> geometry(XWindow window);
  // The screen's size in pixels.
  WindowGeometry screenGeometry();
  // Every picture of the window's icon; empty when it has none.
  std::vector<IconImage> icons(XWindow window);
  std::optional<WindowClass> windowClass(XWindow window);

  // A left click at (x, y) relative to the window's top-left corner.
  void click(XWindow window, int x, int y);
  // Gives the window the keyboard focus, as a window manager would, then
  // presses and releases the key (an X keysym name: "Return", "space", "x").
  void pressKey(XWindow window, std::string_view keysymName);
  // What a window manager's close box does: WM_DELETE_WINDOW, which the
  // program may answer as it likes (unlike destroying the window).
  void requestClose(XWindow window);

  // From now on, every top-level window that is mapped is noted, however
  // briefly it stays: a window that comes and goes between two looks at
  // the screen is still seen.
  void watchMappedWindows();
  // The titles of the windows mapped since watchMappedWindows ("(gone)" for
  // one that was destroyed before its title could be read).
  std::vector<std::string> windowsMapped();

 private:
  std::optional<XWindow> findShownWindow(XWindow under, std::string_view title);
  std::optional<std::string> titleOf(XWindow window);

  _XDisplay* display_;
};

}  // namespace qm47::e2e
