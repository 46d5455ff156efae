#pragma once
// A serial line's descriptor, whose close never waits on a stalled line.
// The last close of a line with output queued waits for the driver's
// closing_wait (30 s by default, and only root can lower it) before
// throwing the output away; meanwhile the window of whoever closes it
// hangs, or a quitting program stays alive with its lock file in place.

#include <chrono>

#include "unique_fd.h"

namespace qm47::winfile::posix {

class SerialDescriptor {
 public:
  // Long enough for a driver to let go of a line with nothing queued.
  static constexpr std::chrono::milliseconds kCloseTimeLimit{300};

  explicit SerialDescriptor(qm47::posix::UniqueFd fd) : fd_(std::move(fd)) {}
  SerialDescriptor(SerialDescriptor&&) noexcept = default;
  SerialDescriptor& operator=(SerialDescriptor&&) = delete;
  SerialDescriptor(const SerialDescriptor&) = delete;
  SerialDescriptor& operator=(const SerialDescriptor&) = delete;
  // Discards what is still queued, then closes within kCloseTimeLimit.
  ~SerialDescriptor();

  int Get() const { return fd_.Get(); }
  explicit operator bool() const { return static_cast<bool>(fd_); }

 private:
  qm47::posix::UniqueFd fd_;
};

}  // namespace qm47::winfile::posix
