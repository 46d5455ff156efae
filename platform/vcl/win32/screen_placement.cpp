// Where a form's window opens on Windows' monitors, by placement.h's rule:
// - on the monitor Windows itself says a window of that rectangle is on
//   (the one it overlaps most, else the nearest)
// - within that monitor's work area (less the taskbar and the desktop's
//   toolbars)

#include "backend.h"
#include "placement.h"

namespace qm47::vcl::win32 {
namespace {

TRect FromRect(const RECT& rect) { return TRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}; }

}  // namespace

RECT PlacedOnItsMonitor(const RECT& outer) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromRect(&outer, MONITOR_DEFAULTTONEAREST), &monitor) == FALSE) return outer;
  const TRect placed = qm47::vcl::PlacedWithin(FromRect(outer), FromRect(monitor.rcWork));
  return RECT{placed.Left, placed.Top, placed.Left + placed.Width, placed.Top + placed.Height};
}

}  // namespace qm47::vcl::win32
