// The program's file calls over kernel32's:
// - CreateFileA, which notes the port of each handle it opens and reports a
//   failed open
// - WriteFile, which reports a failed or short write to a port it opened
//   (other handles' writes it leaves alone)
// - CloseHandle, which forgets the port
//
// The reports change nothing the caller sees: each call returns kernel32's
// answer, and GetLastError still says kernel32's error after it.

#include "file_calls.h"

#include <algorithm>
#include <string>
#include <vector>

#include "port_report.h"

namespace qm47::winfile::win32 {
namespace {

struct OpenPort {
  HANDLE handle;
  std::string name;
  std::string device;
};

// The program's one thread makes every call (docs/internals.md).
std::vector<OpenPort> openPorts;

std::vector<OpenPort>::iterator Find(HANDLE handle) {
  return std::find_if(openPorts.begin(), openPorts.end(),
                      [handle](const OpenPort& port) { return port.handle == handle; });
}

}  // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile) {
  HANDLE handle = ::CreateFileA(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                                dwFlagsAndAttributes, hTemplateFile);
  const DWORD error = ::GetLastError();
  const std::string name = lpFileName != nullptr ? lpFileName : "";
  const std::string device = DosDeviceOf(name);
  if (handle == INVALID_HANDLE_VALUE) {
    Report(OpenFailureLine(name, device, error));
  } else {
    const auto known = Find(handle);
    if (known != openPorts.end()) openPorts.erase(known);
    openPorts.push_back({handle, name, device});
  }
  ::SetLastError(error);
  return handle;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  const BOOL result = ::WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
  const DWORD error = ::GetLastError();
  const auto port = Find(hFile);
  // An overlapped write goes on after the call, and its count comes later.
  const bool overlapped = lpOverlapped != nullptr;
  const DWORD written = lpNumberOfBytesWritten != nullptr ? *lpNumberOfBytesWritten : 0;
  const bool failed = result == FALSE && !(overlapped && error == ERROR_IO_PENDING);
  const bool shortWrite =
      result != FALSE && !overlapped && lpNumberOfBytesWritten != nullptr && written < nNumberOfBytesToWrite;
  if (port != openPorts.end() && (failed || shortWrite)) {
    Report(WriteFailureLine(port->name, port->device, failed ? error : 0, written, nNumberOfBytesToWrite));
  }
  ::SetLastError(error);
  return result;
}

BOOL CloseHandle(HANDLE hObject) {
  const auto port = Find(hObject);
  if (port != openPorts.end()) openPorts.erase(port);
  return ::CloseHandle(hObject);
}

}  // namespace qm47::winfile::win32
