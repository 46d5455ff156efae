#pragma once
// What an X session saw of a window, as plain data: for whoever reads it
// without a session of their own (the bench's figures and their test).

#include <optional>
#include <string>

namespace qm47::desktop {

struct WindowGeometry {
  int x, y;  // of the X window's top-left corner on the screen
  int width, height;
};

// A top-level window mapped beside the one looked for (a dialog shown
// beside the main one, or a helper window of the toolkit's): its title,
// and its geometry while it is there (none once destroyed).
struct OtherWindow {
  std::string title;
  std::optional<WindowGeometry> geometry;
};

}  // namespace qm47::desktop
