#pragma once
// A terminal in exclusive mode (TIOCEXCL): the kernel refuses further opens,
// except to privileged processes. Leaving it again matters: the mode belongs
// to the terminal, not to our descriptor, and outlives our close for as long
// as anyone else has the terminal open.

#include <sys/ioctl.h>

#include <utility>

namespace qm47::winfile::posix {

class ExclusiveTerminal {
 public:
  // Takes over fd, which TIOCEXCL has just been set on; fd must outlive this.
  explicit ExclusiveTerminal(int fd) : fd_(fd) {}
  ExclusiveTerminal(ExclusiveTerminal&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ExclusiveTerminal& operator=(ExclusiveTerminal&&) = delete;
  ExclusiveTerminal(const ExclusiveTerminal&) = delete;
  ExclusiveTerminal& operator=(const ExclusiveTerminal&) = delete;
  ~ExclusiveTerminal() {
    if (fd_ >= 0) ::ioctl(fd_, TIOCNXCL);
  }

 private:
  int fd_ = -1;
};

}  // namespace qm47::winfile::posix
