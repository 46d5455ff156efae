#pragma once
// The bench's COM1: a pty bound over /dev/ttyS0 in one private mount
// namespace for the whole run, made here once rather than by
// scripts/with-private-port around every program the bench starts: a shell
// and its mounts would be timed with each start-up, and would weigh far more
// on the few milliseconds of the bare-window floor than on the program.

#include <memory>

#include "pty.h"

namespace qm47::bench {

class PrivatePort {
 public:
  // From here on this process and everything it starts see the pty as
  // /dev/ttyS0 and a fresh tmpfs as /run/lock; this machine's real port is
  // out of reach. Unprivileged, a user namespace is made first. Throws
  // std::runtime_error when the namespace cannot be made or the bind did not
  // take. Make it before any thread starts.
  PrivatePort();

  device::Pty& device() { return *device_; }

  // A new pty in place of the old one. A program stopped by a signal leaves
  // its terminal in exclusive mode (TIOCEXCL) for as long as the device side
  // holds it open, so each run gets a line no earlier run has touched.
  device::Pty& renew();

 private:
  void bind();

  std::unique_ptr<device::Pty> device_;
};

}  // namespace qm47::bench
