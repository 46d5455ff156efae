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
// program still loads where they do not exist (Windows XP to 8), in DLLs
// from the system folder alone (system_library.cpp); shcore.dll only where
// GetDpiForWindow is missing, and GetDpiForMonitor then wherever it is.

#include "backend.h"

namespace qm47::vcl::win32 {
namespace {

// MONITOR_DPI_TYPE's MDT_EFFECTIVE_DPI: the resolution the user chose for
// the monitor, which is what a per-monitor aware program lays out at.
constexpr int kEffectiveDpi = 0;

}  // namespace

SystemFunction FindInSystemLibrary(const wchar_t* library, const char* function) {
  // Never freed: what is found in it is called for as long as the program
  // has windows.
  HMODULE module = LoadSystemLibrary(library);
  if (module == nullptr) return nullptr;
  // By way of void (*)(), the one function type that GCC lets any other
  // become without a warning.
  return reinterpret_cast<SystemFunction>(GetProcAddress(module, function));
}

ResolutionSources LookUpResolutionSources(FindSystemFunction find) {
  ResolutionSources sources{};
  sources.forWindow = reinterpret_cast<GetDpiForWindowFunction>(find(L"user32.dll", "GetDpiForWindow"));
  // Where the window's own resolution can be had, shcore.dll is not needed.
  if (sources.forWindow == nullptr) {
    sources.forMonitor = reinterpret_cast<GetDpiForMonitorFunction>(find(L"shcore.dll", "GetDpiForMonitor"));
  }
  return sources;
}

ResolutionSources SystemResolutionSources() { return LookUpResolutionSources(FindInSystemLibrary); }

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
    const HRESULT result =
        sources.forMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y);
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
