#include "open_serial_device.h"

#include "handle_registry.h"
#include "last_error.h"
#include "port_report.h"
#include "serial_port.h"
#include "win32_error.h"

namespace qm47::winfile::posix {

HANDLE OpenSerialDevice(const ComPort& port, const DeviceLookup& device, const std::filesystem::path& lockFolder) {
  auto opening = SerialPort::Open(port, device, lockFolder);
  if (!opening.port) {
    Report(OpenFailureLine(port, device, opening.fault));
    SetLastWin32Error(Win32ErrorFromOpenFault(opening.fault));
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE handle = RegisterHandle(std::move(opening.port));
  if (handle == INVALID_HANDLE_VALUE) {
    // Refused only once the process has begun to end, the port released again.
    Report(OpenFailureLine(port, device, opening.fault));
    SetLastWin32Error(ERROR_GEN_FAILURE);
    return handle;
  }
  Report(OpenedLine(port, device, opening.lockFile));
  SetLastWin32Error(ERROR_SUCCESS);
  return handle;
}

}  // namespace qm47::winfile::posix
