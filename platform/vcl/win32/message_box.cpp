// ShowMessage over the system's MessageBox:
// - owned by the program's active window, or else by its main form

#include "backend.h"

using namespace qm47::vcl::win32;

// The box is owned by the active window of the program, or else by the main
// form, and MB_APPLMODAL disables its owner while it shows, so the program's
// window takes no input until the box is dismissed. A message box is placed
// on the centre of the screen, not of its owner, so no positioning of our
// own is needed. With no window at all, MB_TASKMODAL disables every window
// of the thread instead.
void ShowMessage(const AnsiString& msg) {
  HWND owner = GetActiveWindow();
  if (FormOfWindow(owner) == nullptr && Application.MainForm() != nullptr) {
    owner = FormWindow(*Application.MainForm());
  }
  const UINT modality = owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
  MessageBoxA(owner, msg.c_str(), Application.Title().c_str(), MB_OK | modality);
}
