#pragma once
// The calling thread's last error, as GetLastError reports it.

#include <winfile.h>

namespace qm47::winfile::posix {

void SetLastWin32Error(DWORD error);

}  // namespace qm47::winfile::posix
