#pragma once
// The port opened as the program opens it on buOpenConnection: CreateFileA
// with the arguments the form passes (app/qm47u1.cpp), or, for the cases that
// give the opener beneath it a device and a lock folder of their own, what
// that call opens once its arguments are checked.

#include <winfile.h>

#include <filesystem>
#include <string>

#include "open_serial_device.h"

namespace qm47::test {

// Write-only, not shared, and only a port that is there.
inline HANDLE OpenLikeTheProgram(LPCSTR portName = "COM1") {
  return CreateFileA(portName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// COM1's device as a lookup finds it with no map: at devicePath.
inline qm47::winfile::posix::DeviceLookup DeviceAt(const std::string& devicePath) {
  qm47::winfile::posix::DeviceLookup device;
  device.node = devicePath;
  device.path = devicePath;
  return device;
}

// The same open with the port's device at devicePath and its lock file in
// lockFolder in place of /run/lock.
inline HANDLE OpenLikeTheProgram(const std::string& devicePath, const std::filesystem::path& lockFolder) {
  return qm47::winfile::posix::OpenSerialDevice(qm47::winfile::posix::ComPort(1), DeviceAt(devicePath), lockFolder);
}

}  // namespace qm47::test
