// The floor QM47.exe is measured against under Wine: the least a Windows
// program can do to show a window like the main form's and answer a click
// with a byte on COM1. Plain USER32 and kernel32, no class library. Every
// left-button release in the window writes one "X" to COM1, opened on the
// first release with the same call the program makes on buOpenConnection.

#include <windows.h>

namespace {

constexpr char kClassName[] = "QM47Floor";
constexpr char kTitle[] = "QM47f1";
HANDLE port = INVALID_HANDLE_VALUE;

void SendByte() {
  if (port == INVALID_HANDLE_VALUE)
    port = CreateFileA("COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (port == INVALID_HANDLE_VALUE) return;
  const char byte = 'X';
  DWORD written = 0;
  WriteFile(port, &byte, 1, &written, nullptr);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONUP:
      SendByte();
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
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  return static_cast<int>(message.wParam);
}
