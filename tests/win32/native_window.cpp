#include "native_window.h"

#include <array>

HWND FindOwnTopLevelWindow(const char* caption) {
  HWND candidate = nullptr;
  while ((candidate = FindWindowExA(nullptr, candidate, nullptr, caption)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(candidate, &process);
    if (process == GetCurrentProcessId()) return candidate;
  }
  return nullptr;
}

HWND FindButtonWindow(HWND form, const char* caption) { return FindWindowExA(form, nullptr, "Button", caption); }

std::string WindowText(HWND window) {
  std::array<char, 256> text{};
  const int length = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  return std::string(text.data(), static_cast<std::size_t>(length));
}

int OnScreen(int designPixels) {
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return MulDiv(designPixels, pixelsPerInch, 96);
}
