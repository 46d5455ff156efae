#pragma once
// Commands that run with a private COM1: qm47-private-port binds a device
// over /dev/ttyS0 in a mount namespace of their own, so nothing a test
// starts can reach this machine's real serial port.

#include <sys/types.h>

#include <string>
#include <vector>

namespace qm47::test {

// `command`, run with `device` as its /dev/ttyS0. The command keeps the
// first process's PID (qm47-private-port execs it).
std::vector<std::string> WithPrivatePort(const std::string& device, const std::vector<std::string>& command);

// `command`, run in the namespace of the running process `pid`, which was
// started WithPrivatePort: it sees the same /dev/ttyS0 and /run/lock.
std::vector<std::string> InPrivatePortOf(pid_t pid, const std::vector<std::string>& command);

}  // namespace qm47::test
