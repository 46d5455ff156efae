#include "native_window.h"

#include <array>

namespace qm47::test {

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

RECT ClientRectInParent(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

LONG FontHeightOf(HWND control) {
  auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));  // NOLINT(performance-no-int-to-ptr)
  LOGFONTA description{};
  if (font == nullptr || GetObjectA(font, sizeof description, &description) == 0) return 0;
  return description.lfHeight;
}

COLORREF DrawnPixel(HWND window, POINT inClientArea) {
  RECT client{};
  GetClientRect(window, &client);
  HDC screen = GetDC(nullptr);
  HDC canvas = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(canvas, picture);
  PrintWindow(window, canvas, PW_CLIENTONLY);
  const COLORREF pixel = GetPixel(canvas, inClientArea.x, inClientArea.y);
  SelectObject(canvas, previous);
  DeleteObject(picture);
  DeleteDC(canvas);
  return pixel;
}

COLORREF ShownPixel(HWND window, POINT inClientArea) {
  HDC screen = GetDC(window);
  const COLORREF pixel = GetPixel(screen, inClientArea.x, inClientArea.y);
  ReleaseDC(window, screen);
  return pixel;
}

}  // namespace qm47::test
