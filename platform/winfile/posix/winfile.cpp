// The Win32 file calls the program uses, over POSIX:
// - CreateFileA: "COM1".."COM9" as the device map says (device_map.h),
//   write-only and exclusive
// - WriteFile: one write, done once its bytes have left the line, within
//   kWriteTimeLimit (write_time_limit.h)
// - CloseHandle: gives the port back, without waiting on a stalled line
// - GetLastError (last_error.cpp)
//
// Each open and each failed send leaves one line on standard error
// (port_report.h).

#include <winfile.h>

#include <cstddef>

#include "device_map.h"
#include "handle_registry.h"
#include "last_error.h"
#include "open_serial_device.h"
#include "port_name.h"
#include "port_report.h"
#include "win32_error.h"
#include "write_time_limit.h"

using namespace qm47::winfile::posix;

namespace {

BOOL Fail(DWORD error) {
  SetLastWin32Error(error);
  return FALSE;
}

// Takes what the program asks for: GENERIC_WRITE, share mode 0 (exclusive),
// OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL (or no flags), no security attributes,
// no template. Anything else is refused rather than half done: values Windows
// knows but this layer does not do are "not supported", values Windows itself
// rejects are "invalid".
DWORD CheckArguments(DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                     DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
    return ERROR_INVALID_PARAMETER;
  }
  if (creationDisposition != OPEN_EXISTING) return ERROR_NOT_SUPPORTED;  // a port is never created
  if (desiredAccess != GENERIC_WRITE) return ERROR_NOT_SUPPORTED;
  if (shareMode != 0) return ERROR_NOT_SUPPORTED;
  if (flagsAndAttributes != 0 && flagsAndAttributes != FILE_ATTRIBUTE_NORMAL) return ERROR_NOT_SUPPORTED;
  if (securityAttributes != nullptr || templateFile != nullptr) return ERROR_NOT_SUPPORTED;
  return ERROR_SUCCESS;
}

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile) {
  const auto port = lpFileName == nullptr ? std::nullopt : PortForName(lpFileName);
  if (!port) {
    SetLastWin32Error(lpFileName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Arguments refused are the caller's mistake, not the user's to mend:
  // refused before the map is read, and not reported.
  if (const DWORD refusal = CheckArguments(dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                                           dwFlagsAndAttributes, hTemplateFile);
      refusal != ERROR_SUCCESS) {
    SetLastWin32Error(refusal);
    return INVALID_HANDLE_VALUE;
  }
  // The node, not the name the map gave: the locks others look for are the
  // node's (flock and exclusive mode belong to it, and a lock file is named
  // after it, LCK..ttyUSB0, whatever link led there).
  const auto device = LookUpPortDevice(*port, DeviceMapFoldersFromEnvironment());
  if (!device) {
    Report(LookupFailureLine(*port, device));
    SetLastWin32Error(Win32ErrorFromDeviceLookup(device));
    return INVALID_HANDLE_VALUE;
  }
  return OpenSerialDevice(*port, device, kSystemLockFolder);
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  const HeldPort port = FindHandle(hFile);
  if (!port) return Fail(ERROR_INVALID_HANDLE);
  // Without overlapped I/O, Windows requires the count of bytes written.
  if (lpOverlapped != nullptr || lpNumberOfBytesWritten == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (lpBuffer == nullptr && nNumberOfBytesToWrite != 0) return Fail(ERROR_INVALID_PARAMETER);

  const auto result = port->Write(static_cast<const std::byte*>(lpBuffer), nNumberOfBytesToWrite, kWriteTimeLimit);
  *lpNumberOfBytesWritten = static_cast<DWORD>(result.bytesWritten);
  if (result.systemError != 0) {
    Report(WriteFailureLine(port->Port(), port->DevicePath(),
                            {.systemError = result.systemError,
                             .leftQueued = result.leftQueued,
                             .systemConsole = port->IsSystemConsole(),
                             .noTimer = result.noTimer,
                             .signalQueue = result.noTimer ? ThisUsersSignalQueue() : std::nullopt}));
    return Fail(Win32ErrorFromSend(result.systemError, result.noTimer));
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
  if (!UnregisterHandle(hObject)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}
