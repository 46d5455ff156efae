#pragma once
// Other processes for the tests: a body run in a forked child, a child that
// only has to be alive, and a program such as picocom.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qm47::test {

// Runs body in a forked child and returns what it returned, or how the child
// ended when it did not. The child leaves with _exit unless exitNormally,
// when it leaves with exit(0) and runs its exit handlers.
std::string RunInChild(const std::function<std::string()>& body, bool exitNormally = false);

// Runs body(0) to body(count - 1) in forked children that all start at the
// same moment, and returns what each returned.
std::vector<std::string> RunInChildrenAtOnce(int count, const std::function<std::string(int)>& body);

// The PID of a process that has just ended and been reaped.
pid_t DeadPid();

// In a child run as root: becomes the user nobody, with no groups but
// those given. An empty string on success, or what went wrong.
std::string BecomeNobody(const std::vector<gid_t>& groups = {});

// Gives up every capability, which a user's process has in a user namespace
// of its own as root's has: what is left is the user's own rights. An empty
// string on success, or what went wrong.
std::string DropCapabilities();

// Killed and reaped when destroyed, or by Stop.
class ChildProcess {
 public:
  static ChildProcess Sleeping();
  // A child that runs prepare, tells that it has, and then only has to be
  // alive; prepare returns an empty string or what went wrong, which this
  // throws.
  static ChildProcess Prepared(const std::function<std::string()>& prepare);
  // With terminalFd as its standard input, output and error, in a session of its own.
  static ChildProcess Spawn(const std::vector<std::string>& argv, int terminalFd);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }

  pid_t Pid() const { return pid_; }
  bool Running();
  void Stop();

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}

  pid_t pid_ = -1;
};

}  // namespace qm47::test
