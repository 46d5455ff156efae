// The floor QM47.exe's clicks are measured against under Wine: the least a
// Windows program can do to show the main form's five buttons, with their
// captions and places, as USER32 BUTTON controls of the common controls'
// version 6 (the program's manifest, carried by this one too), and answer
// its clicks as the program does: buOpenConnection opens COM1 with the same
// call the program makes, buSendX and buSendY each write their byte, so that
// its first byte, too, takes two clicks. No class library, no description
// table, no states.

#include <windows.h>

#include <commctrl.h>

#include "form_buttons.h"

namespace {

namespace form = qm47::form_buttons;

constexpr char kClassName[] = "QM47FloorButtons";
constexpr char kTitle[] = "QM47f1";

// What a button's click does.
enum Command : int { kNothing = 1, kOpen, kSendX, kSendY };

struct Button {
  const form::FormButton& place;
  Command command;  // its control's identifier
};

// The main form's buttons, in the order of their creation.
constexpr Button kButtons[] = {
    {form::kSendX, kSendX},  {form::kSendY, kSendY},         {form::kCloseConnection, kNothing},
    {form::kQuit, kNothing}, {form::kOpenConnection, kOpen},
};

HANDLE port = INVALID_HANDLE_VALUE;

void Open() {
  if (port == INVALID_HANDLE_VALUE)
    port = CreateFileA("COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Send(char byte) {
  if (port == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(port, &byte, 1, &written, nullptr);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return 0;
      if (LOWORD(wParam) == kOpen) Open();
      if (LOWORD(wParam) == kSendX) Send('X');
      if (LOWORD(wParam) == kSendY) Send('Y');
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExA(&windowClass) == 0) return 1;

  // The main form's outer bounds, and the style of its window.
  HWND window = CreateWindowExA(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, 196, 578, 308, 210, nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) return 1;
  for (const Button& made : kButtons) {
    const form::FormButton& place = made.place;
    CreateWindowExA(0, "BUTTON", place.caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, place.left,
                    place.top, place.width, place.height, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(made.command)), instance, nullptr);
  }
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageA(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  return static_cast<int>(message.wParam);
}
