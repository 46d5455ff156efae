#include "other_openers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm47::winfile::posix {

namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

std::optional<pid_t> PidNamed(std::string_view name) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc{} || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

enum class Holds { Yes, No, CannotTell };

// Each entry of /proc/<pid>/fd is a link that stat follows to the open file
// itself, whatever mount namespace the process sees it in.
Holds ProcessHolds(pid_t pid, dev_t device) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  const Directory descriptors(::opendir(folder.c_str()));
  if (!descriptors) return errno == ENOENT ? Holds::No : Holds::CannotTell;  // ENOENT: it has just ended
  while (const dirent* entry = ::readdir(descriptors.get())) {
    if (entry->d_name[0] == '.') continue;
    struct stat file {};
    if (::fstatat(::dirfd(descriptors.get()), entry->d_name, &file, 0) != 0) continue;  // closed meanwhile
    if (S_ISCHR(file.st_mode) && file.st_rdev == device) return Holds::Yes;
  }
  return Holds::No;
}

}  // namespace

bool OpenInAnotherProcess(dev_t device) {
  const Directory processes(::opendir("/proc"));
  if (!processes) return true;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(processes.get())) {
    const auto pid = PidNamed(entry->d_name);
    if (!pid || *pid == self) continue;
    if (ProcessHolds(*pid, device) != Holds::No) return true;
  }
  return false;
}

}  // namespace qm47::winfile::posix
