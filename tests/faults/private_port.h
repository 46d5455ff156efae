#pragma once
// A case that opens "COM1" runs in a forked child, in a mount namespace of
// its own: /dev/ttyS0 there is a pty whose other end the case holds, and
// /run/lock is private too, so nothing reaches this machine's real port or
// its lock files. Every mount a case makes happens here.

#include <functional>
#include <memory>

#include "pty.h"

namespace qm47::faults {

// What the namespace has at /run/lock, where the program puts its lock file.
enum class LockFolder {
  Private,   // an empty tmpfs of its own
  Missing,   // a tmpfs over /run with no lock folder in it
  ReadOnly,  // an empty tmpfs, read-only
};

// The device standing in for COM1, seen from inside the namespace.
class PrivatePort {
 public:
  PrivatePort();  // binds a new device over /dev/ttyS0; throws if it cannot

  device::Pty& device() { return *device_; }

  // The device's end closes, as when its cable is pulled; the program's
  // descriptor of the old line stays as it was.
  void Unplug() { device_.reset(); }
  // A new device at the same place: a new pty bound over /dev/ttyS0.
  void PlugInNew();

 private:
  std::unique_ptr<device::Pty> device_;
};

// Runs body in a forked child in a new private mount namespace laid out as
// lockFolder says, with a PrivatePort in place. The child prints its own
// assertion failures; its exit status (failures, an exception, a crash, a
// hang) is asserted here. Needs root.
void RunWithPrivatePort(LockFolder lockFolder, const std::function<void(PrivatePort&)>& body);

}  // namespace qm47::faults
