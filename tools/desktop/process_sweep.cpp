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
#include "poll_with_deadline.h"
#include "retry_on_interrupt.h"
#include "unique_dir.h"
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
std::optional<ProcessEntry> EntryOf(pid_t pid) {
  const auto stat = posix::FileText("/proc/" + std::to_string(pid) + "/stat");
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
std::string NameOf(const ProcessEntry& entry) {
  const auto commandLine = posix::FileText("/proc/" + std::to_string(entry.pid) + "/cmdline");
  if (!commandLine || commandLine->empty()) return entry.name;
  const std::string first = commandLine->substr(0, commandLine->find('\0'));
  const auto slash = first.rfind('/');
  return slash == std::string::npos ? first : first.substr(slash + 1);
}

std::vector<ProcessEntry> AllProcesses() {
  std::vector<ProcessEntry> entries;
  const auto proc = posix::OpenDirectory("/proc");
  if (!proc) throw std::system_error(errno, std::generic_category(), "opendir /proc");
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (auto process = EntryOf(static_cast<pid_t>(std::stol(name)))) entries.push_back(std::move(*process));
  }
  return entries;
}

bool Ended(char state) { return state == 'Z' || state == 'X'; }

bool Gone(pid_t pid) {
  const auto entry = EntryOf(pid);
  return !entry || Ended(entry->state);
}

// Only once it has ended: a child stuck in the kernel is reported, not waited for.
void ReapIfChild(pid_t pid) {
  const auto entry = EntryOf(pid);
  if (!entry || entry->parent != ::getpid() || !Ended(entry->state)) return;
  int status = 0;
  static_cast<void>(qm47::posix::RetryOnInterrupt([&] { return ::waitpid(pid, &status, WNOHANG); }));
}

// Waits until each pidfd is readable (its process ended) or the time is up.
void WaitForEnd(const std::vector<std::pair<StrayProcess, qm47::posix::UniqueFd>>& handles,
                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (const auto& [process, handle] : handles) {
    pollfd ended{handle.Get(), POLLIN, 0};
    if (qm47::posix::PollWithDeadline(ended, deadline) == 0) return;
  }
}

}  // namespace

void AdoptOrphans() {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    throw std::system_error(errno, std::generic_category(), "prctl(PR_SET_CHILD_SUBREAPER)");
}

std::vector<StrayProcess> Descendants() {
  const auto entries = AllProcesses();
  std::map<pid_t, pid_t> parentOf;
  for (const auto& entry : entries) parentOf[entry.pid] = entry.parent;
  const pid_t self = ::getpid();
  std::vector<StrayProcess> found;
  for (const auto& entry : entries) {
    if (entry.pid == self || Ended(entry.state)) continue;
    // A chain of parents ends at init (0 above it) or at this process.
    for (pid_t up = entry.parent; up > 0; up = parentOf.contains(up) ? parentOf[up] : 0) {
      if (up == self) {
        found.push_back({entry.pid, NameOf(entry)});
        break;
      }
    }
  }
  return found;
}

std::vector<StrayProcess> ProcessesWithEnvironment(const std::vector<std::string>& texts) {
  std::vector<StrayProcess> found;
  const pid_t self = ::getpid();
  for (const auto& entry : AllProcesses()) {
    if (entry.pid == self || Ended(entry.state)) continue;
    // Unreadable (another user's, or just gone): not one of ours.
    const auto environment = posix::FileText("/proc/" + std::to_string(entry.pid) + "/environ");
    if (!environment) continue;
    const bool holdsAll = std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
      return environment->find(text) != std::string::npos;
    });
    if (holdsAll) found.push_back({entry.pid, NameOf(entry)});
  }
  return found;
}

std::vector<StrayProcess> StopProcesses(const std::vector<StrayProcess>& processes, std::chrono::milliseconds grace) {
  std::vector<std::pair<StrayProcess, qm47::posix::UniqueFd>> handles;
  for (const auto& process : processes) {
    qm47::posix::UniqueFd handle(::pidfd_open(process.pid, 0));
    if (handle) handles.emplace_back(process, std::move(handle));  // else it is gone already
  }
  for (const auto& [process, handle] : handles)
    static_cast<void>(::pidfd_send_signal(handle.Get(), SIGTERM, nullptr, 0));
  WaitForEnd(handles, grace);
  for (const auto& [process, handle] : handles)
    if (!Gone(process.pid)) static_cast<void>(::pidfd_send_signal(handle.Get(), SIGKILL, nullptr, 0));
  WaitForEnd(handles, grace);

  std::vector<StrayProcess> remaining;
  for (const auto& [process, handle] : handles) {
    ReapIfChild(process.pid);
    if (!Gone(process.pid)) remaining.push_back(process);
  }
  return remaining;
}

void ReapEndedChildren() {
  const pid_t self = ::getpid();
  for (const auto& entry : AllProcesses())
    if (entry.parent == self && Ended(entry.state)) ReapIfChild(entry.pid);
}

std::string Describe(const std::vector<StrayProcess>& processes) {
  if (processes.empty()) return "none";
  std::string text;
  for (const auto& process : processes)
    text += (text.empty() ? "" : ", ") + process.name + " (" + std::to_string(process.pid) + ")";
  return text;
}

}  // namespace qm47::desktop
