#pragma once
// The handles this process has open. A HANDLE is the address of its
// SerialPort; only registered ones are accepted, so a stale, null or made-up
// handle is an error instead of a crash.

#include <winfile.h>

#include <memory>

#include "serial_port.h"

namespace qm47::winfile::posix {

HANDLE RegisterHandle(std::unique_ptr<SerialPort> port);

// Null for a handle that is not open; valid until the handle is closed.
SerialPort* FindHandle(HANDLE handle);

// Releases the port. False for a handle that is not open.
bool UnregisterHandle(HANDLE handle);

}  // namespace qm47::winfile::posix
