// Implements: the resolution a window is shown at, and the scaling of
// designed geometry to it.
//
// Under per-monitor awareness (the manifest asks for it) each monitor has a
// resolution of its own, and GetDeviceCaps(LOGPIXELSY) gives only the
// system's: a window's own is what GetDpiForWindow says, from Windows 10 1607
// on. Earlier systems give every monitor the system's resolution there. The
// function is looked up at run time, so that the program still loads where
// user32 has no such export (Windows XP to 8.1).

#include "win32_backend.h"

namespace qm47::vcl::win32 {
namespace {

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

GetDpiForWindowFunction LookUpGetDpiForWindow() {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (user32 == nullptr) return nullptr;
  // By way of void (*)(), the one function type that GCC lets any other
  // become without a warning.
  return reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDpiForWindow")));
}

}  // namespace

int SystemPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixelsPerInch > 0 ? pixelsPerInch : 96;
}

int WindowPixelsPerInch(HWND window) {
  static const GetDpiForWindowFunction getDpiForWindow = LookUpGetDpiForWindow();
  if (getDpiForWindow != nullptr) {
    const UINT pixelsPerInch = getDpiForWindow(window);
    if (pixelsPerInch > 0) return static_cast<int>(pixelsPerInch);
  }
  return SystemPixelsPerInch();
}

int Scale(int designPixels, int pixelsPerInch, int designPixelsPerInch) {
  return MulDiv(designPixels, pixelsPerInch, designPixelsPerInch);
}

}  // namespace qm47::vcl::win32
