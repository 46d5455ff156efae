#include "thread_alarm.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace qm47::winfile::posix {

namespace {

using namespace std::chrono_literals;

// After the deadline: often enough that a wait that missed a signal ends
// within a few milliseconds of it.
constexpr auto kRefireInterval = 5ms;

void WakeOnly(int /*signal*/) {}

bool InstallWakeHandler() {
  struct sigaction action{};
  action.sa_handler = WakeOnly;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: ending the interrupted call is the point
  return ::sigaction(ThreadAlarm::Signal(), &action, nullptr) == 0;
}

timespec ToTimespec(std::chrono::steady_clock::duration sinceEpoch) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  return {.tv_sec = static_cast<time_t>(seconds.count()),
          .tv_nsec = static_cast<long>(std::chrono::nanoseconds(sinceEpoch - seconds).count())};
}

// A thread's timer, deleted when the thread ends. The main thread's lives as
// long as the process: closes at exit still use it.
struct ThreadTimer {
  timer_t timer;
};

void DeleteThreadTimer(void* threadTimer) {
  auto* const owned = static_cast<ThreadTimer*>(threadTimer);
  // Fails only for a timer that is no longer there: nothing is left to do.
  static_cast<void>(::timer_delete(owned->timer));
  delete owned;
}

pthread_key_t MakeThreadTimerKey() {
  pthread_key_t key{};
  static_cast<void>(::pthread_key_create(&key, DeleteThreadTimer));
  return key;
}

thread_local ThreadTimer* threadTimer = nullptr;

// A child made by fork has no timers: the one its thread inherits the
// address of is its parent's.
void ForgetTheParentsTimer() { threadTimer = nullptr; }

bool PrepareAtStart() { return InstallWakeHandler() && ::pthread_atfork(nullptr, nullptr, ForgetTheParentsTimer) == 0; }

// Before main: the signal's default action ends the process, and a stray one
// before the first wait would take the port's lock file with it.
const bool preparedAtStart = PrepareAtStart();

ThreadTimer* TheThreadsTimer() {
  if (threadTimer != nullptr) return threadTimer;
  static const pthread_key_t key = MakeThreadTimerKey();
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = ThreadAlarm::Signal();
  event._sigev_un._tid = ::gettid();
  timer_t timer{};
  // steady_clock is CLOCK_MONOTONIC.
  // EAGAIN, most often, is the user's queued signals at RLIMIT_SIGPENDING:
  // each timer holds one ready.
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return nullptr;
  threadTimer = new ThreadTimer{timer};
  static_cast<void>(::pthread_setspecific(key, threadTimer));
  return threadTimer;
}

sigset_t AlarmOnly() {
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, ThreadAlarm::Signal());
  return alarmOnly;
}

}  // namespace

// A real-time signal: the program and its toolkit use none of them.
int ThreadAlarm::Signal() { return SIGRTMIN + 3; }

std::optional<ThreadAlarm> ThreadAlarm::ArmAt(Deadline deadline) {
  if (!preparedAtStart) return std::nullopt;
  ThreadTimer* const timer = TheThreadsTimer();
  if (timer == nullptr) return std::nullopt;

  // A thread that blocks the signal would never see it.
  const sigset_t alarmOnly = AlarmOnly();
  sigset_t previous;
  ::pthread_sigmask(SIG_UNBLOCK, &alarmOnly, &previous);
  ThreadAlarm alarm(timer->timer, deadline, sigismember(&previous, Signal()) == 1);

  const itimerspec schedule{.it_interval = ToTimespec(kRefireInterval),
                            .it_value = ToTimespec(deadline.time_since_epoch())};
  if (::timer_settime(timer->timer, TIMER_ABSTIME, &schedule, nullptr) != 0) return std::nullopt;
  return alarm;
}

ThreadAlarm::ThreadAlarm(ThreadAlarm&& other) noexcept
    : timer_(other.timer_),
      deadline_(other.deadline_),
      wasBlocked_(other.wasBlocked_),
      armed_(std::exchange(other.armed_, false)) {}

ThreadAlarm::~ThreadAlarm() {
  if (!armed_) return;
  const int savedErrno = errno;  // callers read the errno of the call this alarm bounded
  const itimerspec disarmed{};
  // Fails only for a timer that does not exist or a value out of range,
  // neither of which this one can be.
  static_cast<void>(::timer_settime(timer_, 0, &disarmed, nullptr));
  if (wasBlocked_) {
    const sigset_t alarmOnly = AlarmOnly();
    ::pthread_sigmask(SIG_BLOCK, &alarmOnly, nullptr);
  }
  errno = savedErrno;
}

// "SigQ:\t3/62811": the signals queued for the process's real user, and
// their limit.
std::optional<SignalQueue> ThisUsersSignalQueue() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    SignalQueue queue{};
    if (std::sscanf(line.c_str(), "SigQ: %lu/%lu", &queue.queued, &queue.limit) == 2) return queue;
  }
  return std::nullopt;
}

}  // namespace qm47::winfile::posix
