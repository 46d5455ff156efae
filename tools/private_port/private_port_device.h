#pragma once
// The device standing in for COM1 inside a private namespace
// (private_namespace.h): a pty bound over /dev/ttyS0.

#include <memory>

#include "pty.h"

namespace qm47::private_port {

class PrivatePort {
 public:
  // Binds a new pty over /dev/ttyS0; throws if it cannot, or if the bind did not take.
  PrivatePort();

  device::Pty& Device() { return *device_; }

  // The device's end closes, as when its cable is pulled; a descriptor the
  // program holds on the old line stays as it was.
  void Unplug() { device_.reset(); }
  // A new device at the same place. Also the way to a line that no earlier
  // run has touched: a program stopped by a signal leaves its terminal in
  // exclusive mode for as long as the device's side holds it open.
  device::Pty& PlugInNew();

 private:
  std::unique_ptr<device::Pty> device_;
};

}  // namespace qm47::private_port
