#pragma once
// Asking again until the answer comes: for what another process or the
// kernel does in its own time, and tells nobody when.

#include <chrono>
#include <thread>

namespace qm47::posix {

// Asks `found` every `interval` until its answer tests true or `timeout` has
// passed, and returns its last answer.
template <typename Found>
auto PollUntil(std::chrono::milliseconds timeout, std::chrono::milliseconds interval, Found found) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto answer = found();
    if (answer || std::chrono::steady_clock::now() >= deadline) return answer;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace qm47::posix
