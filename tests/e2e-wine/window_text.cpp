// window-text TITLE: a Windows tool for the Wine end-to-end tests. Prints on
// stderr, one line per control of the top-level window captioned TITLE,
// "class<TAB>visible<TAB>icon<TAB>left,top,width,height<TAB>text": visible
// and icon are 0 or 1, the place is in the window's client pixels, which
// under an X server without a window manager are the X window's pixels.
// window-text --outer TITLE prints instead the window's own outer rectangle,
// frame included, in screen pixels: "left,top,width,height" (X shows only
// its client area); window-text --frame TITLE how far its outer edges lie
// from its client area's: "left,top,right,bottom".
// Exits 1 when no such window is shown, 2 on a wrong call.
//
// X shows only a window's caption; what a message box says and which
// buttons it offers is known only to the Windows side, hence this tool.

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

BOOL CALLBACK PrintControl(HWND control, LPARAM windowParameter) {
  const auto window = reinterpret_cast<HWND>(windowParameter);
  char className[64] = {};
  char text[256] = {};
  GetClassNameA(control, className, sizeof className);
  GetWindowTextA(control, text, sizeof text);
  const bool showsIcon = SendMessageA(control, STM_GETICON, 0, 0) != 0;
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&place), 2);
  std::fprintf(stderr, "%s\t%d\t%d\t%ld,%ld,%ld,%ld\t%s\n", className, IsWindowVisible(control) ? 1 : 0,
               showsIcon ? 1 : 0, place.left, place.top, place.right - place.left, place.bottom - place.top, text);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const bool outer = argc == 3 && std::strcmp(argv[1], "--outer") == 0;
  const bool frame = argc == 3 && std::strcmp(argv[1], "--frame") == 0;
  if (argc != 2 && !outer && !frame) {
    std::fprintf(stderr, "usage: window-text [--outer | --frame] TITLE\n");
    return 2;
  }
  const HWND window = FindWindowA(nullptr, argv[argc - 1]);
  if (window == nullptr || !IsWindowVisible(window)) return 1;
  if (outer) {
    RECT place{};
    GetWindowRect(window, &place);
    std::fprintf(stderr, "%ld,%ld,%ld,%ld\n", place.left, place.top, place.right - place.left,
                 place.bottom - place.top);
    return 0;
  }
  if (frame) {
    RECT place{};
    GetWindowRect(window, &place);
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    std::fprintf(stderr, "%ld,%ld,%ld,%ld\n", client.left - place.left, client.top - place.top,
                 place.right - client.right, place.bottom - client.bottom);
    return 0;
  }
  EnumChildWindows(window, PrintControl, reinterpret_cast<LPARAM>(window));
  return 0;
}
