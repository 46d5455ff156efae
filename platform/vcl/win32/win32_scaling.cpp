// Implements: the screen's resolution and the scaling of designed geometry to it.

#include "win32_backend.h"

namespace qm47_win32 {

int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixelsPerInch > 0 ? pixelsPerInch : 96;
}

int ScaleToScreen(int designPixels, int designPixelsPerInch) {
  return MulDiv(designPixels, ScreenPixelsPerInch(), designPixelsPerInch);
}

}  // namespace qm47_win32
