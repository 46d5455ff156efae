#pragma once
// CreateFileA after its arguments are checked and its port looked up: opens
// the device found with its UUCP lock file in lockFolder, and leaves the
// open's line (port_report.h). Tests give it ptys and a folder of their own.

#include <winfile.h>

#include <filesystem>

#include "device_map.h"
#include "port_name.h"

namespace qm47::winfile::posix {

inline constexpr const char* kSystemLockFolder = "/run/lock";

// Write-only and exclusive, as CreateFileA opens a port (winfile.cpp).
HANDLE OpenSerialDevice(const ComPort& port, const DeviceLookup& device, const std::filesystem::path& lockFolder);

}  // namespace qm47::winfile::posix
