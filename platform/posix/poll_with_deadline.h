#pragma once
// poll(2) bounded by a point in time rather than a length: a signal that
// ends the poll early does not start the wait over, and the wait goes on
// with the time left. The one such wait, for the file calls, the tools, the
// tests and the bench.

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <span>

namespace qm47::posix {

using Deadline = std::chrono::steady_clock::time_point;

// No deadline: the wait ends only when a descriptor is ready.
inline constexpr Deadline kNoDeadline = Deadline::max();

// Waits until one of `fds` is ready or `deadline` has passed. Returns poll's
// count of ready descriptors, 0 once the deadline has passed, or -1 with
// errno for a failure other than EINTR.
inline int PollWithDeadline(std::span<pollfd> fds, Deadline deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline != kNoDeadline) {
      // Rounded up, so that the wait never ends just before the deadline
      // and then spins on a zero timeout.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      timeout = left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

inline int PollWithDeadline(pollfd& fd, Deadline deadline) { return PollWithDeadline(std::span(&fd, 1), deadline); }

}  // namespace qm47::posix
