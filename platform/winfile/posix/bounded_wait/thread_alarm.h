#pragma once
// A timer signal aimed at the calling thread, to end a wait in the kernel
// that has no time limit of its own: tcdrain(2), and the last close(2) of a
// serial line with output queued. Its handler does nothing and is installed
// without SA_RESTART, so the call returns with EINTR. It fires at the
// deadline and then every few milliseconds until disarmed, since one that
// lands just before the call starts to wait is lost to it, and a call that
// starts after its deadline has no other signal to wait for. Aimed at the
// thread because with more than one, a process-wide timer (setitimer) may
// interrupt another and leave the wait alone.
//
// Each thread's timer is made at its first wait and kept for the thread's
// life; a wait only arms and disarms it. The handler is installed when the
// program starts, so that the signal, whenever it comes, ends nothing but a
// wait.

#include <time.h>

#include <chrono>
#include <optional>

namespace qm47::winfile::posix {

class ThreadAlarm {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Empty, with errno set, when the thread's timer could not be made or armed.
  static std::optional<ThreadAlarm> ArmAt(Deadline deadline);

  ThreadAlarm(ThreadAlarm&& other) noexcept;
  ThreadAlarm& operator=(ThreadAlarm&&) = delete;
  ThreadAlarm(const ThreadAlarm&) = delete;
  ThreadAlarm& operator=(const ThreadAlarm&) = delete;
  // Disarms; the thread's signal mask is as it was before.
  ~ThreadAlarm();

  Deadline FiresAt() const { return deadline_; }

  // The signal the alarm sends.
  static int Signal();

 private:
  ThreadAlarm(timer_t timer, Deadline deadline, bool wasBlocked)
      : timer_(timer), deadline_(deadline), wasBlocked_(wasBlocked), armed_(true) {}

  timer_t timer_{};  // the thread's own
  Deadline deadline_;
  bool wasBlocked_ = false;
  bool armed_ = false;  // false once moved from
};

// The signals queued for this process's real user and their limit
// (RLIMIT_SIGPENDING), which a thread's timer counts against; none when
// /proc does not say.
struct SignalQueue {
  unsigned long queued = 0;
  unsigned long limit = 0;
};
std::optional<SignalQueue> ThisUsersSignalQueue();

}  // namespace qm47::winfile::posix
