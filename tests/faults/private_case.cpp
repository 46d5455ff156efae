#include "private_case.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "retry_on_interrupt.h"

namespace qm47::test {
namespace {

// A child that hangs is ended by its alarm and fails its case; far above
// what any case needs.
constexpr unsigned kCaseTimeLimitSeconds = 60;

[[noreturn]] void RunCase(LockFolder lockFolder, const std::function<void(PrivatePort&)>& body) {
  ::alarm(kCaseTimeLimitSeconds);
  int status = 0;
  try {
    private_port::EnterPrivatePortNamespace(lockFolder);
    PrivatePort port;
    body(port);
    status = ::testing::Test::HasFailure() ? 1 : 0;
  } catch (const std::exception& error) {
    std::printf("the case ended with an exception: %s\n", error.what());
    status = 2;
  }
  static_cast<void>(std::fflush(stdout));
  // A normal exit, so that the leak checker of a sanitizer build looks at
  // what the case left behind.
  std::exit(status);
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

}  // namespace

void RunWithPrivatePort(LockFolder lockFolder, const std::function<void(PrivatePort&)>& body) {
  static_cast<void>(std::fflush(stdout));  // or the child would print it again
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
  if (pid == 0) RunCase(lockFolder, body);
  int status = 0;
  static_cast<void>(qm47::posix::RetryOnInterrupt([&] { return ::waitpid(pid, &status, 0); }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the case's child: " << Describe(status) << " (its failures are printed above)";
}

}  // namespace qm47::test
