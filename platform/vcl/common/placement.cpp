#include "placement.h"

#include <algorithm>

namespace qm47::vcl {
namespace {

long long OverlapArea(const TRect& a, const TRect& b) {
  const long long width = std::min(a.Left + a.Width, b.Left + b.Width) - std::max(a.Left, b.Left);
  const long long height = std::min(a.Top + a.Height, b.Top + b.Height) - std::max(a.Top, b.Top);
  return width > 0 && height > 0 ? width * height : 0;
}

// How far apart two rectangles are along one axis; 0 where they meet.
long long Gap(int aStart, int aLength, int bStart, int bLength) {
  if (aStart + aLength <= bStart) return static_cast<long long>(bStart) - (aStart + aLength);
  if (bStart + bLength <= aStart) return static_cast<long long>(aStart) - (bStart + bLength);
  return 0;
}

long long SquaredDistance(const TRect& a, const TRect& b) {
  const long long dx = Gap(a.Left, a.Width, b.Left, b.Width);
  const long long dy = Gap(a.Top, a.Height, b.Top, b.Height);
  return dx * dx + dy * dy;
}

// The start that moves [start, start + length) least to lie in
// [areaStart, areaStart + areaLength), or areaStart when it cannot.
int PlacedWithin(int start, int length, int areaStart, int areaLength) {
  return std::max(std::min(start, areaStart + areaLength - length), areaStart);
}

}  // namespace

std::size_t ScreenOfWindow(const TRect& outer, const std::vector<TScreenArea>& screens) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < screens.size(); ++i) {
    const long long overlap = OverlapArea(outer, screens[i].Bounds);
    const long long bestOverlap = OverlapArea(outer, screens[best].Bounds);
    if (overlap > bestOverlap ||
        (overlap == 0 && bestOverlap == 0 &&
         SquaredDistance(outer, screens[i].Bounds) < SquaredDistance(outer, screens[best].Bounds))) {
      best = i;
    }
  }
  return best;
}

TRect PlacedWithin(const TRect& outer, const TRect& workArea) {
  return TRect{PlacedWithin(outer.Left, outer.Width, workArea.Left, workArea.Width),
               PlacedWithin(outer.Top, outer.Height, workArea.Top, workArea.Height), outer.Width, outer.Height};
}

}  // namespace qm47::vcl
