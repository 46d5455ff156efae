#pragma once
// A system call that a signal cut short is made again: the one place where
// EINTR is retried, for the file calls, the tools, the tests and the bench.

#include <cerrno>

namespace qm47::posix {

// Makes `call` until it ends other than with -1 and EINTR, and returns its
// last result (errno is as that call left it).
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

}  // namespace qm47::posix
