#include "process_sweep.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "file_text.h"
#include "pidfd_calls.h"
#include "unique_fd.h"

namespace qm47::desktop {
namespace {

struct ProcessEntry {
  pid_t pid;
  pid_t parent;
  char state;
  std::string name;
};

// /proc/PID/stat: the name sits in parentheses and may itself hold spaces
// and parentheses, so the fields after it are read from its last ')'.
std::optional<ProcessEntry> entryOf(pid_t pid) {
  const auto stat = posix::fileText("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  const auto open = stat->find('(');
  const auto close = stat->rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  std::istringstream fields(stat->substr(close + 1));
  char state = 0;
  long parent = 0;
  if (!(fields >> state >> parent)) return std::nullopt;
  return ProcessEntry{pid, static_cast<pid_t>(parent), state, stat->substr(open + 1, close - open - 1)};
}

// The file name its command line starts with, which comm cuts to 15 bytes;
// comm when the command line is empty (a kernel thread, a zombie).
std::string nameOf(const ProcessEntry& entry) {
  const auto commandLine = posix::fileText("/proc/" + std::to_string(entry.pid) + "/cmdline");
  if (!commandLine || commandLine->empty()) return entry.name;
  const std::string first = commandLine->substr(0, commandLine->find('\0'));
  const auto slash = first.rfind('/');
  return slash == std::string::npos ? first : first.substr(slash + 1);
}

std::vector<ProcessEntry> allProcesses() {
  std::vector<ProcessEntry> entries;
  const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (!proc) throw std::system_error(errno, std::generic_category(), "opendir /proc");
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (auto process = entryOf(static_cast<pid_t>(std::stol(name)))) entries.push_back(std::move(*process));
  }
  return entries;
}

bool ended(char state) { return state == 'Z' || state == 'X'; }

bool gone(pid_t pid) {
  const auto entry = entryOf(pid);
  return !entry || ended(entry->state);
}

// Only once it has ended: a child stuck in the kernel is reported, not waited for.
void reapIfChild(pid_t pid) {
  const auto entry = entryOf(pid);
  if (!entry || entry->parent != ::getpid() || !ended(entry->state)) return;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) < 0 && errno == EINTR) {
  }
}

// Waits until each pidfd is readable (its process ended) or the time is up.
void waitForEnd(const std::vector<std::pair<StrayProcess, qm47::posix::UniqueFd>>& handles,
                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (const auto& [process, handle] : handles) {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd ended{handle.get(), POLLIN, 0};
      const int ready = ::poll(&ended, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      break;
    }
  }
}

}  // namespace

void adoptOrphans() {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    throw std::system_error(errno, std::generic_category(), "prctl(PR_SET_CHILD_SUBREAPER)");
}

std::vector<StrayProcess> descendants() {
  const auto entries = allProcesses();
  std::map<pid_t, pid_t> parentOf;
  for (const auto& entry : entries) parentOf[entry.pid] = entry.parent;
  const pid_t self = ::getpid();
  std::vector<StrayProcess> found;
  for (const auto& entry : entries) {
    if (entry.pid == self || ended(entry.state)) continue;
    // A chain of parents ends at init (0 above it) or at this process.
    for (pid_t up = entry.parent; up > 0; up = parentOf.contains(up) ? parentOf[up] : 0) {
      if (up == self) {
        found.push_back({entry.pid, nameOf(entry)});
        break;
      }
    }
  }
  return found;
}

std::vector<StrayProcess> processesWithEnvironment(const std::vector<std::string>& texts) {
  std::vector<StrayProcess> found;
  const pid_t self = ::getpid();
  for (const auto& entry : allProcesses()) {
    if (entry.pid == self || ended(entry.state)) continue;
    // Unreadable (another user's, or just gone): not one of ours.
    const auto environment = posix::fileText("/proc/" + std::to_string(entry.pid) + "/environ");
    if (!environment) continue;
    const bool holdsAll = std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
      return environment->find(text) != std::string::npos;
    });
    if (holdsAll) found.push_back({entry.pid, nameOf(entry)});
  }
  return found;
}

std::vector<StrayProcess> stopProcesses(const std::vector<StrayProcess>& processes, std::chrono::milliseconds grace) {
  std::vector<std::pair<StrayProcess, qm47::posix::UniqueFd>> handles;
  for (const auto& process : processes) {
    qm47::posix::UniqueFd handle(::pidfd_open(process.pid, 0));
    if (handle) handles.emplace_back(process, std::move(handle));  // else it is gone already
  }
  for (const auto& [process, handle] : handles) static_cast<void>(::pidfd_send_signal(handle.get(), SIGTERM, nullptr, 0));
  waitForEnd(handles, grace);
  for (const auto& [process, handle] : handles)
    if (!gone(process.pid)) static_cast<void>(::pidfd_send_signal(handle.get(), SIGKILL, nullptr, 0));
  waitForEnd(handles, grace);

  std::vector<StrayProcess> remaining;
  for (const auto& [process, handle] : handles) {
    reapIfChild(process.pid);
    if (!gone(process.pid)) remaining.push_back(process);
  }
  return remaining;
}

void reapEndedChildren() {
  const pid_t self = ::getpid();
  for (const auto& entry : allProcesses())
    if (entry.parent == self && ended(entry.state)) reapIfChild(entry.pid);
}

std::string describe(const std::vector<StrayProcess>& processes) {
  if (processes.empty()) return "none";
  std::string text;
  for (const auto& process : processes)
    text += (text.empty() ? "" : ", ") + process.name + " (" + std::to_string(process.pid) + ")";
  return text;
}

}  // namespace qm47::desktop
