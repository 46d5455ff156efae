#pragma once
// Signals sent over and over to the thread that raised the storm, caught by a
// handler installed without SA_RESTART, so that every wait that thread makes
// meanwhile (poll, write) ends early with EINTR.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace qm47::test {

struct SignalStormPlan {
  int signal;
  std::chrono::milliseconds interval;
  std::chrono::milliseconds lastsAtMost;
  // When to run `action` once, while the storm goes on; never when empty.
  std::optional<std::chrono::milliseconds> actionAfter;
  std::function<void()> action;
};

class SignalStorm {
 public:
  // Starts at once.
  explicit SignalStorm(SignalStormPlan plan);
  SignalStorm(const SignalStorm&) = delete;
  SignalStorm& operator=(const SignalStorm&) = delete;
  // Stops, and gives the signal its previous handler back.
  ~SignalStorm();

  void Stop();
  // How many signals the handler has caught since the storm began.
  static int Delivered() { return delivered; }

 private:
  static inline std::atomic<int> delivered{0};  // lock-free, so safe in a handler
  int signal_;
  struct sigaction previous_{};
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

}  // namespace qm47::test
