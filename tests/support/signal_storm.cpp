#include "signal_storm.h"

#include <pthread.h>

namespace qm47::test {

SignalStorm::SignalStorm(SignalStormPlan plan) : signal_(plan.signal) {
  struct sigaction action{};
  action.sa_handler = [](int) { ++delivered; };
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(signal_, &action, &previous_);
  delivered = 0;

  const pthread_t target = ::pthread_self();
  sender_ = std::thread([this, target, plan = std::move(plan)] {
    const auto start = std::chrono::steady_clock::now();
    bool actionDone = false;
    while (!stop_ && std::chrono::steady_clock::now() - start < plan.lastsAtMost) {
      std::this_thread::sleep_for(plan.interval);
      if (!stop_) ::pthread_kill(target, signal_);
      if (plan.actionAfter && !actionDone && std::chrono::steady_clock::now() - start >= *plan.actionAfter) {
        plan.action();
        actionDone = true;
      }
    }
  });
}

SignalStorm::~SignalStorm() {
  Stop();
  ::sigaction(signal_, &previous_, nullptr);
}

void SignalStorm::Stop() {
  stop_ = true;
  if (sender_.joinable()) sender_.join();
}

}  // namespace qm47::test
