#pragma once
// The handles this process has open. A HANDLE is the address of its
// SerialPort; only registered ones are accepted, so a stale, null or made-up
// handle is an error instead of a crash.
//
// The program makes its file calls from one thread, but the process may end
// from any: Qt's Wayland client ends it from its own threads when the
// compositor goes (the class library turns that into std::quick_exit). The
// table is therefore locked, and a port found for a call stays locked until
// the call is done with it, so that no port is given back beneath a write.

#include <winfile.h>

#include <memory>
#include <mutex>

#include "serial_port.h"

namespace qm47::winfile::posix {

// A registered port, and the registry held for as long as this lives.
class HeldPort {
 public:
  HeldPort(std::unique_lock<std::mutex> lock, SerialPort* port) : lock_(std::move(lock)), port_(port) {}

  explicit operator bool() const { return port_ != nullptr; }
  SerialPort* operator->() const { return port_; }

 private:
  std::unique_lock<std::mutex> lock_;
  SerialPort* port_;
};

// INVALID_HANDLE_VALUE, with the port released at once, once the process
// has begun to end: a port registered then would outlive the release.
HANDLE RegisterHandle(std::unique_ptr<SerialPort> port);

// Empty for a handle that is not open.
HeldPort FindHandle(HANDLE handle);

// Releases the port. False for a handle that is not open.
bool UnregisterHandle(HANDLE handle);

}  // namespace qm47::winfile::posix
