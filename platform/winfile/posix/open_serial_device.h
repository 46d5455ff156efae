#pragma once
// CreateFileA after its arguments are checked, without the port name: opens a
// device path with its UUCP lock file in lockFolder. Tests give it ptys and a
// folder of their own.

#include <winfile.h>

#include <filesystem>

#include "open_fault.h"

namespace qm47::winfile::posix {

inline constexpr const char* kSystemLockFolder = "/run/lock";

// What was found on the way, for the report of the open: filled in when
// given.
struct DeviceOpenFindings {
  OpenFault fault;           // on failure
  LockFileOutcome lockFile;  // on success
};

// Write-only and exclusive, as CreateFileA opens a port (winfile.cpp).
HANDLE OpenSerialDevice(const char* devicePath, const std::filesystem::path& lockFolder,
                        DeviceOpenFindings* findings = nullptr);

}  // namespace qm47::winfile::posix
