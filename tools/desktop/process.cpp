#include "process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "pidfd_calls.h"
#include "poll_with_deadline.h"
#include "retry_on_interrupt.h"

extern char** environ;

namespace qm47::desktop {
namespace {

[[noreturn]] void ThrowErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> result;
  result.reserve(variables.size());
  for (const auto& [name, value] : variables) {
    std::string entry = name;
    entry.append("=").append(value);
    result.push_back(std::move(entry));
  }
  return result;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn's attributes and file actions, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attributes{};
  posix_spawn_file_actions_t actions{};
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

int ExitCodeOf(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

Process::Process(const std::vector<std::string>& command, const ProcessOptions& options) {
  if (command.empty()) throw std::invalid_argument("Process: empty command");
  SpawnSetup setup;
  // Its own group, so stopping it also stops whatever it started.
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  // Signals this test process ignores or blocks must not stay so in the child.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  for (const auto& [here, there] : options.passedDescriptors)
    posix_spawn_file_actions_adddup2(&setup.actions, here, there);
  if (options.captureErrorOutput) {
    errorOutput_.Reset(memfd_create("stderr", MFD_CLOEXEC));
    if (!errorOutput_) ThrowErrno(errno, "memfd_create");
    posix_spawn_file_actions_adddup2(&setup.actions, errorOutput_.Get(), STDERR_FILENO);
  }

  std::vector<std::string> arguments = command;
  std::vector<std::string> environment = ChildEnvironment(options.environment);
  const auto argv = PointersTo(arguments);
  const auto envp = PointersTo(environment);
  const int error = posix_spawnp(&pid_, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
  if (error != 0) ThrowErrno(error, "cannot start " + command[0]);

  exitNotice_.Reset(pidfd_open(pid_, 0));
  if (!exitNotice_) {
    const int openError = errno;
    Stop();
    ThrowErrno(openError, "pidfd_open");
  }
}

Process::~Process() { Stop(); }

std::optional<int> Process::WaitFor(std::chrono::milliseconds timeout) {
  if (exitCode_) return exitCode_;
  pollfd ended{exitNotice_.Get(), POLLIN, 0};
  if (posix::PollWithDeadline(ended, std::chrono::steady_clock::now() + timeout) <= 0) return std::nullopt;

  // Until it is reaped the leader's PID, and so the group's, cannot be reused:
  // the last moment at which stragglers of the group can be stopped safely.
  static_cast<void>(::kill(-pid_, SIGKILL));
  int status = 0;
  const pid_t reaped = posix::RetryOnInterrupt([&] { return ::waitpid(pid_, &status, 0); });
  if (reaped == pid_) exitCode_ = ExitCodeOf(status);
  return exitCode_;
}

void Process::Stop() {
  if (pid_ <= 0 || exitCode_) return;
  // SIGTERM first: an X server removes its socket and lock file on the way out.
  static_cast<void>(::kill(-pid_, SIGTERM));
  if (!WaitFor(std::chrono::seconds(3))) {
    static_cast<void>(::kill(-pid_, SIGKILL));
    WaitFor(std::chrono::seconds(10));
  }
}

std::string Process::ErrorOutput() const {
  if (!errorOutput_) return {};
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(errorOutput_.Get(), buffer, sizeof buffer, offset);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return text;
}

}  // namespace qm47::desktop
