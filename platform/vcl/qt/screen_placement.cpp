// Where a form's window opens on the screens as Qt has them, by placement.h's rule:
// - each screen's geometry, and its available geometry (the work area, less
//   the desktop's panels as the window manager announces them)

#include "screen_placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <vector>

#include "placement.h"

namespace qm47::vcl::qt {
namespace {

TRect FromQRect(const QRect& rect) { return TRect{rect.x(), rect.y(), rect.width(), rect.height()}; }

}  // namespace

TRect PlacedOnItsScreen(const TRect& outer) {
  std::vector<TScreenArea> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    screens.push_back({FromQRect(screen->geometry()), FromQRect(screen->availableGeometry())});
  }
  if (screens.empty()) return outer;  // nothing to fit into yet: as designed
  return PlacedWithin(outer, screens[ScreenOfWindow(outer, screens)].WorkArea);
}

}  // namespace qm47::vcl::qt
