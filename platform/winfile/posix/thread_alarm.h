#pragma once
// A timer signal aimed at the calling thread, to end a wait in the kernel
// that has no time limit of its own: tcdrain(2), and the last close(2) of a
// serial line with output queued. Its handler does nothing and is installed
// without SA_RESTART, so the call returns with EINTR. It fires at the
// deadline and then every few milliseconds until disarmed, since one that
// lands just before the call starts to wait is lost to it. Aimed at the
// thread because with more than one, a process-wide timer (setitimer) may
// interrupt another and leave the wait alone.

#include <signal.h>
#include <time.h>

#include <chrono>
#include <optional>

namespace qm47::winfile::posix {

class ThreadAlarm {
 public:
  // Empty, with errno set, when no timer could be made or armed.
  static std::optional<ThreadAlarm> ArmAt(std::chrono::steady_clock::time_point deadline);

  ThreadAlarm(ThreadAlarm&& other) noexcept;
  ThreadAlarm& operator=(ThreadAlarm&&) = delete;
  ThreadAlarm(const ThreadAlarm&) = delete;
  ThreadAlarm& operator=(const ThreadAlarm&) = delete;
  // Disarms; the thread's signal mask is as it was before.
  ~ThreadAlarm();

 private:
  ThreadAlarm(timer_t timer, bool wasBlocked) : timer_(timer), wasBlocked_(wasBlocked), armed_(true) {}

  timer_t timer_{};
  bool wasBlocked_ = false;
  bool armed_ = false;  // false once moved from
};

}  // namespace qm47::winfile::posix
