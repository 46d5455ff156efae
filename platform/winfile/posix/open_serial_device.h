#pragma once
// CreateFileA without the port name: opens a device path by the same rules,
// with its UUCP lock file in lockFolder. Tests give it ptys and a folder of
// their own.

#include <winfile.h>

#include <filesystem>

#include "open_fault.h"

namespace qm47::winfile::posix {

inline constexpr const char* kSystemLockFolder = "/run/lock";

// Takes what the program asks for: GENERIC_WRITE, share mode 0 (exclusive),
// OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL (or no flags), no security attributes,
// no template. Anything else is refused rather than half done.
// What was found on the way, for the report of the open: filled in when
// given, unless the arguments themselves were refused (argumentsRefused).
struct DeviceOpenFindings {
  bool argumentsRefused = false;
  OpenFault fault;           // on failure
  LockFileOutcome lockFile;  // on success
};

HANDLE OpenSerialDevice(const char* devicePath, DWORD desiredAccess, DWORD shareMode,
                        LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                        DWORD flagsAndAttributes, HANDLE templateFile,
                        const std::filesystem::path& lockFolder, DeviceOpenFindings* findings = nullptr);

}  // namespace qm47::winfile::posix
