#include "last_error.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

namespace qm47::winfile::posix {

void SetLastWin32Error(DWORD error) { lastError = error; }

}  // namespace qm47::winfile::posix

DWORD GetLastError() { return lastError; }
