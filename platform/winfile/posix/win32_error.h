#pragma once
// The one place where POSIX errors become the Win32 error codes that
// GetLastError reports.

#include <winfile.h>

namespace winfile_posix {

DWORD Win32ErrorFromErrno(int error);

}  // namespace winfile_posix
