// The application object over USER32's message loop:
// - TApplication::Native, made and freed
// - TApplication::Initialize: the common controls, the title
// - TApplication::Run: the loop hands each key to the form's own dialog keys
//   (Return, Enter, the arrows), then to IsDialogMessage for the form it
//   belongs to, which gives the buttons Tab, Shift+Tab and Space
// - TApplication::Terminate

#include "backend.h"

#include <commctrl.h>

#include "native_part_members.h"

using namespace qm47::vcl::win32;

namespace {

// The program's own path, however long: a path longer than MAX_PATH (a
// deep folder, or one named with \\?\) fills the buffer and is cut short,
// without the terminator on Windows XP, so the buffer grows until the
// answer is shorter than it.
AnsiString ExecutablePath() {
  AnsiString path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

struct TApplication::Native {};

template class qm47::vcl::NativePart<TApplication>;

void TApplication::Initialize() {
  native_.Make(*this);
  // The manifest asks for version 6 of the common controls, the system's own
  // look; Windows XP registers their window classes only on this call. (It
  // also declares the program DPI-aware: the backend scales the designed
  // geometry itself, so the system must not stretch the window's bitmap.)
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  title_ = TitleFromExecutable(ExecutablePath());
}

void TApplication::Run() {
  if (terminated_ || mainForm_ == nullptr) return;
  mainForm_->Show();
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    HWND top = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (FormOfWindow(top) != nullptr && (HandleDialogKey(message) || IsDialogMessageA(top, &message))) {
      ShowFocusedButtonAsDefault();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    ShowFocusedButtonAsDefault();
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}
