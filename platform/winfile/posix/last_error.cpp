#include "last_error.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

namespace winfile_posix {

void SetLastWin32Error(DWORD error) { lastError = error; }

}  // namespace winfile_posix

DWORD GetLastError() { return lastError; }
