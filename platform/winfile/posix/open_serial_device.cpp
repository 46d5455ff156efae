#include "open_serial_device.h"

#include "handle_registry.h"
#include "last_error.h"
#include "serial_port.h"
#include "win32_error.h"

namespace qm47::winfile::posix {

HANDLE OpenSerialDevice(const char* devicePath, const std::filesystem::path& lockFolder,
                        DeviceOpenFindings* findings) {
  auto opening = SerialPort::Open(devicePath, lockFolder);
  if (findings != nullptr) {
    findings->fault = opening.fault;
    findings->lockFile = opening.lockFile;
  }
  if (!opening.port) {
    SetLastWin32Error(Win32ErrorFromOpenFault(opening.fault));
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE handle = RegisterHandle(std::move(opening.port));
  // Refused only once the process has begun to end, the port released again.
  SetLastWin32Error(handle == INVALID_HANDLE_VALUE ? ERROR_GEN_FAILURE : ERROR_SUCCESS);
  return handle;
}

}  // namespace qm47::winfile::posix
