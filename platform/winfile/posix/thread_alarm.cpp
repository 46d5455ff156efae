#include "thread_alarm.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qm47::winfile::posix {

namespace {

using namespace std::chrono_literals;

// After the deadline: often enough that a wait that missed a signal ends
// within a few milliseconds of it.
constexpr auto kRefireInterval = 5ms;

// A real-time signal: the program and its toolkit use none of them.
int AlarmSignal() { return SIGRTMIN + 3; }

void WakeOnly(int /*signal*/) {}

bool InstallWakeHandler() {
  struct sigaction action {};
  action.sa_handler = WakeOnly;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: ending the interrupted call is the point
  return ::sigaction(AlarmSignal(), &action, nullptr) == 0;
}

timespec ToTimespec(std::chrono::steady_clock::duration sinceEpoch) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  return {.tv_sec = static_cast<time_t>(seconds.count()),
          .tv_nsec = static_cast<long>(std::chrono::nanoseconds(sinceEpoch - seconds).count())};
}

}  // namespace

std::optional<ThreadAlarm> ThreadAlarm::ArmAt(std::chrono::steady_clock::time_point deadline) {
  static const bool handlerInstalled = InstallWakeHandler();
  if (!handlerInstalled) return std::nullopt;

  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = AlarmSignal();
  event._sigev_un._tid = ::gettid();
  timer_t timer{};
  // steady_clock is CLOCK_MONOTONIC.
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
    if (errno == EAGAIN) errno = ENOMEM;  // what timer_create says when the kernel has no room
    return std::nullopt;
  }

  // A thread that blocks the signal would never see it.
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, AlarmSignal());
  sigset_t previous;
  ::pthread_sigmask(SIG_UNBLOCK, &alarmOnly, &previous);
  ThreadAlarm alarm(timer, sigismember(&previous, AlarmSignal()) == 1);

  const itimerspec schedule{.it_interval = ToTimespec(kRefireInterval),
                            .it_value = ToTimespec(deadline.time_since_epoch())};
  if (::timer_settime(timer, TIMER_ABSTIME, &schedule, nullptr) != 0) return std::nullopt;
  return alarm;
}

ThreadAlarm::ThreadAlarm(ThreadAlarm&& other) noexcept
    : timer_(other.timer_), wasBlocked_(other.wasBlocked_), armed_(std::exchange(other.armed_, false)) {}

ThreadAlarm::~ThreadAlarm() {
  if (!armed_) return;
  const int savedErrno = errno;  // callers read the errno of the call this alarm bounded
  ::timer_delete(timer_);
  if (wasBlocked_) {
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, AlarmSignal());
    ::pthread_sigmask(SIG_BLOCK, &alarmOnly, nullptr);
  }
  errno = savedErrno;
}

}  // namespace qm47::winfile::posix
