// A window's resolution over USER32, GDI32 and shcore:
// - the resolution a window is shown at
// - the scaling of designed geometry to it
//
// Under per-monitor awareness (the manifest asks for it) each monitor has a
// resolution of its own, and GetDeviceCaps(LOGPIXELSY) gives only the
// system's. A window's own is what GetDpiForWindow says, from Windows 10
// 1607 on; from Windows 8.1 to 10 1511 it is its monitor's, which
// GetDpiForMonitor (shcore.dll) says; earlier systems give every monitor the
// system's resolution. Both functions are looked up at run time, so that the
// program still loads where they do not exist (Windows XP to 8).

#include "backend.h"

namespace qm47::vcl::win32 {
namespace {

// MONITOR_DPI_TYPE's MDT_EFFECTIVE_DPI: the resolution the user chose for
// the monitor, which is what a per-monitor aware program lays out at.
constexpr int kEffectiveDpi = 0;
// LoadLibraryEx's LOAD_LIBRARY_SEARCH_SYSTEM32 (XP's headers lack it): only
// the system's own shcore.dll, never one dropped beside the program.
// Every system that has shcore.dll knows the flag.
constexpr DWORD kSearchSystem32 = 0x00000800;

// By way of void (*)(), the one function type that GCC lets any other
// become without a warning.
template <typename Function>
Function Look(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

ResolutionSources SystemResolutionSources() {
  ResolutionSources sources{};
  sources.forWindow = Look<GetDpiForWindowFunction>(GetModuleHandleA("user32.dll"), "GetDpiForWindow");
  if (sources.forWindow == nullptr) {
    // Loaded once and kept: the function is called for as long as the
    // program has windows.
    sources.forMonitor =
        Look<GetDpiForMonitorFunction>(LoadLibraryExA("shcore.dll", nullptr, kSearchSystem32), "GetDpiForMonitor");
  }
  return sources;
}

int SystemPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return pixelsPerInch > 0 ? pixelsPerInch : 96;
}

int WindowPixelsPerInch(HWND window, const ResolutionSources& sources) {
  if (sources.forWindow != nullptr) {
    const UINT pixelsPerInch = sources.forWindow(window);
    if (pixelsPerInch > 0) return static_cast<int>(pixelsPerInch);
  }
  if (sources.forMonitor != nullptr) {
    UINT x = 0;
    UINT y = 0;
    const HRESULT result = sources.forMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y);
    if (result >= 0 && y > 0) return static_cast<int>(y);
  }
  return SystemPixelsPerInch();
}

int WindowPixelsPerInch(HWND window) {
  static const ResolutionSources sources = SystemResolutionSources();
  return WindowPixelsPerInch(window, sources);
}

int Scale(int designPixels, int pixelsPerInch, int designPixelsPerInch) {
  return MulDiv(designPixels, pixelsPerInch, designPixelsPerInch);
}

}  // namespace qm47::vcl::win32
