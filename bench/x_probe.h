#pragma once
// The bench's view of the X server: it sees top-level windows being mapped
// the moment the server reports them, and injects clicks with XTest without
// waiting for a round trip, so that the time taken after XFlush is the time
// the click left for the server. (tests/e2e/harness's XSession polls for
// windows and syncs after every click: right for a test, too coarse here.)
// Xlib stays inside x_probe.cpp.

#include <optional>
#include <string>
#include <string_view>

struct _XDisplay;

namespace qm47::bench {

using XWindow = unsigned long;

struct Point {
  int x, y;
};

class XProbe {
 public:
  // Throws std::runtime_error when the display cannot be opened or has no XTest.
  explicit XProbe(const std::string& display);
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;
  ~XProbe();

  // The connection's descriptor, readable when the server has sent something.
  int fd() const;

  // Drops every event received so far, so a new run sees only its own.
  void forgetEvents();
  // Handles the events received so far; the top-level window titled `title`
  // once it is mapped (also when its title comes only after the map).
  std::optional<XWindow> mappedWindow(std::string_view title);

  // The screen position of a point of the window (a round trip).
  std::optional<Point> onScreen(XWindow window, Point inWindow);

  // Queued, not sent: flush() sends them.
  void moveTo(Point onScreen);
  void press();
  void release();
  void clickAt(Point onScreen);

  void flush();
  void sync();

 private:
  bool titled(XWindow window, std::string_view title);

  _XDisplay* display_;
};

}  // namespace qm47::bench
