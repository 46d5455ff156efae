#pragma once
// The calling thread's last error, as GetLastError reports it.

#include <winfile.h>

namespace winfile_posix {

void SetLastWin32Error(DWORD error);

}  // namespace winfile_posix
