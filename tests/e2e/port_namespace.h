#pragma once
// The device on the program's COM1 and the private mount namespace it is
// seen in, for a session of either desktop: a pty whose other end the test
// holds, bound over /dev/ttyS0 with a private /run/lock, and a process that
// only keeps the namespace, so that what the program leaves there can be
// looked at after it has ended.

#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "pty.h"

namespace qm47::test {

class PortNamespace {
 public:
  explicit PortNamespace(device::Pty::Slave slave);

  device::Pty& Device() { return device_; }
  // `command`, to be started in the namespace.
  std::vector<std::string> Inside(const std::vector<std::string>& command) const;

  // Runs `command` beside the program, seeing its /dev/ttyS0; the exit code.
  int RunBeside(const std::vector<std::string>& command);
  // "name=content" for each file in the namespace's /run/lock, sorted.
  std::vector<std::string> LockFiles();
  // Whether COM1's terminal is in exclusive mode (TIOCEXCL), as a
  // privileged opener finds it.
  bool PortInExclusiveMode();

 private:
  device::Pty device_;
  std::unique_ptr<desktop::Process> keeper_;
};

}  // namespace qm47::test
