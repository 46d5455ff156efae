#include "private_port_device.h"

#include "private_namespace.h"

namespace qm47::private_port {

PrivatePort::PrivatePort() : device_(std::make_unique<device::Pty>()) { BindOverPort(device_->SlavePath()); }

// The old bind goes before the new one: once its pty is gone, its node is
// deleted, and nothing can be mounted over a deleted node.
device::Pty& PrivatePort::PlugInNew() {
  auto fresh = std::make_unique<device::Pty>();
  UnbindPort();
  device_ = std::move(fresh);
  BindOverPort(device_->SlavePath());
  return *device_;
}

}  // namespace qm47::private_port
