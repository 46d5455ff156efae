#pragma once
// Where a top-level window opens, the same rule on every platform: at its
// designed place whenever the whole outer window, frame and title bar
// included, fits in the work area of the screen it opens on; otherwise moved
// by the least distance that makes it wholly visible, keeping its size. A
// window whose buttons lie below the screen's edge cannot be used.

#include <cstddef>
#include <vector>

#include <system.h>

namespace qm47::vcl {

struct TScreenArea {
  TRect Bounds;    // the whole screen
  TRect WorkArea;  // less the desktop's panels and taskbars
};

// The screen a window with this outer rectangle opens on: the one it
// overlaps most, or else the nearest; the first of equals. An index into
// `screens`, which must not be empty.
std::size_t ScreenOfWindow(const TRect& outer, const std::vector<TScreenArea>& screens);

// The outer rectangle moved as little as possible to lie within the work
// area. One larger than the work area keeps its top-left corner (and so its
// title bar) inside.
TRect PlacedWithin(const TRect& outer, const TRect& workArea);

}  // namespace qm47::vcl
