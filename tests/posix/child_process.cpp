#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "retry_on_interrupt.h"
#include "unique_fd.h"

namespace qm47::test {

using qm47::posix::UniqueFd;

namespace {

pid_t ForkOrThrow() {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  return pid;
}

int Reap(pid_t pid) {
  int status = 0;
  static_cast<void>(qm47::posix::RetryOnInterrupt([&] { return ::waitpid(pid, &status, 0); }));
  return status;
}

void WriteAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n =
        qm47::posix::RetryOnInterrupt([&] { return ::write(fd, text.data() + sent, text.size() - sent); });
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

namespace {

struct StartedChild {
  pid_t pid;
  UniqueFd output;
};

// The child runs body once it has read a byte from startSignal (or at once
// without one), sends back what it returned and leaves.
StartedChild StartChild(const std::function<std::string()>& body, bool exitNormally, int startSignal) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  const pid_t pid = ForkOrThrow();
  if (pid == 0) {
    ::alarm(30);  // a child that hangs fails its test instead of stopping the run
    readEnd.Reset();
    char ignored = 0;
    if (startSignal >= 0) {
      static_cast<void>(qm47::posix::RetryOnInterrupt([&] { return ::read(startSignal, &ignored, 1); }));
    }
    std::string result;
    try {
      result = body();
    } catch (const std::exception& error) {
      result = std::string("exception: ") + error.what();
    }
    WriteAll(writeEnd.Get(), result);
    writeEnd.Reset();
    if (exitNormally) std::exit(0);
    ::_exit(0);
  }
  return {pid, std::move(readEnd)};
}

std::string Finish(StartedChild& child) {
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = qm47::posix::RetryOnInterrupt([&] { return ::read(child.output.Get(), buffer, sizeof buffer); });
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  const int status = Reap(child.pid);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    output += " [child ended with status " + std::to_string(status) + "]";
  }
  return output;
}

}  // namespace

std::string RunInChild(const std::function<std::string()>& body, bool exitNormally) {
  StartedChild child = StartChild(body, exitNormally, -1);
  return Finish(child);
}

std::vector<std::string> RunInChildrenAtOnce(int count, const std::function<std::string(int)>& body) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  UniqueFd startRead(ends[0]);
  UniqueFd startWrite(ends[1]);
  std::vector<StartedChild> children;
  children.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    children.push_back(StartChild([&body, index] { return body(index); }, false, startRead.Get()));
  }
  WriteAll(startWrite.Get(), std::string(static_cast<std::size_t>(count), 'g'));  // a byte each: all of them go
  std::vector<std::string> outputs;
  outputs.reserve(children.size());
  for (auto& child : children) outputs.push_back(Finish(child));
  return outputs;
}

pid_t DeadPid() {
  const pid_t pid = ForkOrThrow();
  if (pid == 0) ::_exit(0);
  Reap(pid);
  return pid;
}

std::string BecomeNobody(const std::vector<gid_t>& groups) {
  constexpr uid_t kNobody = 65534;
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
      ::setresuid(kNobody, kNobody, kNobody) != 0) {
    return std::string("cannot become nobody: ") + std::strerror(errno);
  }
  return {};
}

std::string DropCapabilities() {
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capset, &header, none) != 0) return std::string("capset: ") + std::strerror(errno);
  return {};
}

ChildProcess ChildProcess::Prepared(const std::function<std::string()>& prepare) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  const pid_t pid = ForkOrThrow();
  if (pid == 0) {
    readEnd.Reset();
    std::string failure;
    try {
      failure = prepare();
    } catch (const std::exception& error) {
      failure = std::string("exception: ") + error.what();
    }
    WriteAll(writeEnd.Get(), failure.empty() ? std::string("ready") : failure);
    writeEnd.Reset();
    if (!failure.empty()) ::_exit(1);
    for (;;) ::pause();
  }
  ChildProcess child(pid);
  writeEnd.Reset();
  std::string answer;
  char buffer[256];
  for (;;) {
    const ssize_t n = qm47::posix::RetryOnInterrupt([&] { return ::read(readEnd.Get(), buffer, sizeof buffer); });
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  if (answer != "ready") throw std::runtime_error("preparing a child: " + answer);
  return child;
}

ChildProcess ChildProcess::Sleeping() {
  const pid_t pid = ForkOrThrow();
  if (pid == 0) {
    for (;;) ::pause();
  }
  return ChildProcess(pid);
}

ChildProcess ChildProcess::Spawn(const std::vector<std::string>& argv, int terminalFd) {
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  const pid_t pid = ForkOrThrow();
  if (pid == 0) {
    ::setsid();
    for (int stdFd = 0; stdFd <= 2; ++stdFd) ::dup2(terminalFd, stdFd);
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
  }
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  Reap(pid_);
  pid_ = -1;
}

}  // namespace qm47::test
