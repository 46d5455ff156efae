#pragma once
// A case that opens "COM1" runs in a forked child, in a private namespace
// of its own (tools/private_port): /dev/ttyS0 there is a pty whose other
// end the case holds, and /run/lock is private too, so nothing reaches this
// machine's real port or its lock files.

#include <functional>

#include "private_namespace.h"
#include "private_port_device.h"

namespace qm47::test {

using private_port::LockFolder;
using private_port::PrivatePort;

// Runs body in a forked child in a new private namespace laid out as
// lockFolder says, with a PrivatePort in place. The child prints its own
// assertion failures; its exit status (failures, an exception, a crash, a
// hang) is asserted here. Needs a private mount namespace (FaultTest).
void RunWithPrivatePort(LockFolder lockFolder, const std::function<void(PrivatePort&)>& body);

}  // namespace qm47::test
