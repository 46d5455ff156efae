#include "transmit_queue.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

namespace qm47::winfile::posix {

namespace {

// Nothing in the driver's queue and its transmitter empty, as the UART's
// line status says (TIOCSERGETLSR, the 8250's). A driver that cannot say
// (a USB adapter's, whose chip keeps bytes of its own that TIOCOUTQ does
// not count) is never taken to be empty.
bool AllSent(int fd) {
  const auto queued = QueuedBytes(fd);
  unsigned lineStatus = 0;
  return queued && *queued == 0 && ::ioctl(fd, TIOCSERGETLSR, &lineStatus) == 0 && (lineStatus & TIOCSER_TEMT) != 0;
}

}  // namespace

// A wait cut short at the deadline is asked once more what it waited for:
// a line that resumed just before it (or while the process was held, and
// so could not see it) has let the bytes go within the time.
DrainOutcome DrainBefore(int fd, const ThreadAlarm& alarm) {
  while (::tcdrain(fd) != 0) {
    if (errno != EINTR) return {.drained = false, .error = errno};
    if (std::chrono::steady_clock::now() < alarm.FiresAt()) continue;
    if (AllSent(fd)) break;
    return {.drained = false, .error = ETIMEDOUT};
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
