#pragma once
// Where a form's window goes on the screens Qt knows (placement.h's rule).

#include <system.h>

// The outer rectangle, in Qt's logical pixels, moved the least distance that
// puts it wholly in the work area of the screen it opens on.
namespace qm47::vcl::qt {

TRect PlacedOnItsScreen(const TRect& outer);

}  // namespace qm47::vcl::qt
