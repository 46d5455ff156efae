#pragma once
// The one place where POSIX errors become the Win32 error codes that
// GetLastError reports.

#include <winfile.h>

#include "device_map.h"
#include "open_fault.h"

namespace qm47::winfile::posix {

DWORD Win32ErrorFromErrno(int error);

// Why a send failed: a timer refused for the time limit is a quota
// reached (RLIMIT_SIGPENDING), not an error of the port's.
DWORD Win32ErrorFromSend(int error, bool noTimer);

// Why a port name found no device node to open.
DWORD Win32ErrorFromDeviceLookup(const DeviceLookup& lookup);

// Why a device node, once found, could not be opened as the port.
DWORD Win32ErrorFromOpenFault(const OpenFault& fault);

}  // namespace qm47::winfile::posix
