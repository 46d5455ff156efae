// The end of a program whose windows cannot be made, over MessageBox and stderr:
// - says why, where a user sees it (a message box, if even that can still be
//   made) and where a log does (stderr)
// - ends with a failure status, running no destructor
//
// A program that could not make its window would otherwise run on with
// nothing to show and nothing to close. The form is still being built, so
// no destructor may run: std::_Exit, as the Qt backend does without a
// display.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend.h"

namespace qm47::vcl::win32 {

void EndForWantOfWindow(const char* failedCall) {
  const DWORD error = GetLastError();
  const std::string text =
      std::string("Unable to create the window: ") + failedCall + " failed (error " + std::to_string(error) + ")";
  static_cast<void>(std::fputs((Application.Title() + ": " + text + "\n").c_str(), stderr));
  static_cast<void>(std::fflush(stderr));
  MessageBoxA(nullptr, text.c_str(), Application.Title().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  std::_Exit(EXIT_FAILURE);
}

}  // namespace qm47::vcl::win32
