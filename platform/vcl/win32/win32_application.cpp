// Implements: TApplication::Initialize, Run, Terminate and the application's
// native state. The loop hands each message to IsDialogMessage for the form
// it belongs to, which gives the buttons Tab, Shift+Tab, Space and Enter.

#include <array>

#include "win32_backend.h"

struct TApplication::Native {};

void TApplication::NativeDeleter::operator()(Native* native) const { delete native; }

void TApplication::Initialize() {
  if (!native_) native_.reset(new Native);
  // The backend scales the designed geometry to the screen's resolution
  // itself, so the system must not stretch the window's bitmap on top of it.
  SetProcessDPIAware();
  std::array<char, MAX_PATH + 1> path{};
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), MAX_PATH);
  title_ = TitleFromExecutable(AnsiString(path.data(), length));
}

void TApplication::Run() {
  if (terminated_ || mainForm_ == nullptr) return;
  mainForm_->Show();
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    HWND top = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (qm47_win32::FormOfWindow(top) != nullptr && IsDialogMessageA(top, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}
