#include "open_serial_device.h"

#include "handle_registry.h"
#include "last_error.h"
#include "serial_port.h"

namespace qm47::winfile::posix {

namespace {

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD TRUNCATE_EXISTING = 5;

// Values Windows knows but this layer does not do are "not supported";
// values Windows itself rejects are "invalid".
DWORD CheckArguments(const char* devicePath, DWORD desiredAccess, DWORD shareMode,
                     LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                     DWORD flagsAndAttributes, HANDLE templateFile) {
  if (devicePath == nullptr) return ERROR_INVALID_PARAMETER;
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

HANDLE OpenSerialDevice(const char* devicePath, DWORD desiredAccess, DWORD shareMode,
                        LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                        DWORD flagsAndAttributes, HANDLE templateFile,
                        const std::filesystem::path& lockFolder, DeviceOpenFindings* findings) {
  const DWORD refusal = CheckArguments(devicePath, desiredAccess, shareMode, securityAttributes,
                                       creationDisposition, flagsAndAttributes, templateFile);
  if (refusal != ERROR_SUCCESS) {
    if (findings != nullptr) findings->argumentsRefused = true;
    SetLastWin32Error(refusal);
    return INVALID_HANDLE_VALUE;
  }
  auto opening = SerialPort::Open(devicePath, lockFolder);
  if (findings != nullptr) {
    findings->fault = opening.fault;
    findings->lockFile = opening.lockFile;
  }
  if (!opening.port) {
    SetLastWin32Error(opening.error);
    return INVALID_HANDLE_VALUE;
  }
  SetLastWin32Error(ERROR_SUCCESS);
  return RegisterHandle(std::move(opening.port));
}

}  // namespace qm47::winfile::posix
