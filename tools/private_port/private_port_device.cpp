#include "private_port_device.h"

#include "private_namespace.h"

namespace qm47::private_port {

PrivatePort::PrivatePort() : device_(std::make_unique<device::Pty>()) { bindOverPort(device_->slavePath()); }

// The old bind goes before the new one: once its pty is gone, its node is
// deleted, and nothing can be mounted over a deleted node.
device::Pty& PrivatePort::plugInNew() {
  auto fresh = std::make_unique<device::Pty>();
  unbindPort();
  device_ = std::move(fresh);
  bindOverPort(device_->slavePath());
  return *device_;
}

}  // namespace qm47::private_port
