#pragma once
// A child process for a test: started in its own process group, and that
// whole group stopped and reaped when the Process goes, pass or fail.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "unique_fd.h"

namespace qm47::desktop {

struct ProcessOptions {
  // Changes to this process's environment: a value sets, nullopt removes.
  std::map<std::string, std::optional<std::string>> environment;
  // Descriptors the child gets: {descriptor here, number in the child}.
  std::vector<std::pair<int, int>> passedDescriptors;
  // Keep the child's stderr for ErrorOutput() instead of showing it.
  bool captureErrorOutput = false;
};

class Process {
 public:
  // command[0] is looked up in PATH. Throws std::system_error when it cannot start.
  explicit Process(const std::vector<std::string>& command, const ProcessOptions& options = {});
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // Stops the process group (SIGTERM, SIGKILL if it lingers) and reaps the child.
  ~Process();

  pid_t Pid() const { return pid_; }

  // The exit code once the child has ended within the timeout (128 + N for
  // signal N), nothing while it still runs.
  std::optional<int> WaitFor(std::chrono::milliseconds timeout);
  bool Running() { return !WaitFor(std::chrono::milliseconds(0)); }

  // What the child wrote to stderr so far (captureErrorOutput only).
  std::string ErrorOutput() const;

  void Stop();

 private:
  pid_t pid_ = -1;
  qm47::posix::UniqueFd exitNotice_;  // pidfd: readable once the child has ended
  qm47::posix::UniqueFd errorOutput_;
  std::optional<int> exitCode_;
};

}  // namespace qm47::desktop
