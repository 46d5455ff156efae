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
  // Appended piece by piece: a string added in front of another (a + b with
  // both temporaries) is an insert, which GCC 14's libstdc++ does out of
  // line in string-inst.o, and that brings the whole exception runtime along.
  std::string text = "Unable to create the window: ";
  text += failedCall;
  text += " failed (error ";
  text += std::to_string(error);
  text += ")";
  std::string line = Application.Title();
  line += ": ";
  line += text;
  line += "\n";
  static_cast<void>(std::fputs(line.c_str(), stderr));
  static_cast<void>(std::fflush(stderr));
  MessageBoxA(nullptr, text.c_str(), Application.Title().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  std::_Exit(EXIT_FAILURE);
}

}  // namespace qm47::vcl::win32
