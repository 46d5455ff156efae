#pragma once
// CreateFileA without the port name: opens a device path by the same rules,
// with its UUCP lock file in lockFolder. Tests give it ptys and a folder of
// their own.

#include <winfile.h>

#include <filesystem>

namespace qm47::winfile::posix {

inline constexpr const char* kSystemLockFolder = "/run/lock";

// Takes what the program asks for: GENERIC_WRITE, share mode 0 (exclusive),
// OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL (or no flags), no security attributes,
// no template. Anything else is refused rather than half done.
HANDLE OpenSerialDevice(const char* devicePath, DWORD desiredAccess, DWORD shareMode,
                        LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                        DWORD flagsAndAttributes, HANDLE templateFile,
                        const std::filesystem::path& lockFolder);

}  // namespace qm47::winfile::posix
