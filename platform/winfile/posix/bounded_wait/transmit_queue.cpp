#include "transmit_queue.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

namespace qm47::winfile::posix {

DrainOutcome DrainBefore(int fd, const ThreadAlarm& alarm) {
  while (::tcdrain(fd) != 0) {
    if (errno != EINTR) return {.drained = false, .error = errno};
    if (std::chrono::steady_clock::now() >= alarm.FiresAt()) return {.drained = false, .error = ETIMEDOUT};
  }
  return {.drained = true, .error = 0};
}

std::optional<std::size_t> QueuedBytes(int fd) {
  int queued = 0;
  if (::ioctl(fd, TIOCOUTQ, &queued) != 0) return std::nullopt;
  return queued > 0 ? static_cast<std::size_t>(queued) : 0;
}

DiscardOutcome DiscardIfQueued(int fd) {
  const auto queued = QueuedBytes(fd);
  if (!queued) return {.error = errno};
  if (*queued == 0) return {};
  if (::tcflush(fd, TCOFLUSH) != 0) return {.error = errno, .leftQueued = true};
  const auto left = QueuedBytes(fd);
  if (!left) return {.error = errno};
  return {.error = 0, .leftQueued = *left > 0};
}

}  // namespace qm47::winfile::posix
