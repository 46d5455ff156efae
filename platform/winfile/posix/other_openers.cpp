#include "other_openers.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "unique_dir.h"
#include "unique_fd.h"

namespace qm47::winfile::posix {

namespace {

using Clock = std::chrono::steady_clock;

std::optional<pid_t> PidNamed(std::string_view name) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc{} || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

// A device number names one device through whatever node it is opened,
// the machine's /dev or a container's own, except a pty's: each devpts
// instance (a container's, a sandbox's) numbers its terminals from 0, so
// there the instance is part of the name.
struct Device {
  dev_t number;
  std::optional<dev_t> devptsInstance;

  bool Is(const struct statx& file) const {
    return S_ISCHR(file.stx_mode) && makedev(file.stx_rdev_major, file.stx_rdev_minor) == number &&
           (!devptsInstance || makedev(file.stx_dev_major, file.stx_dev_minor) == *devptsInstance);
  }
};

std::optional<Device> DeviceOpenOn(int descriptor) {
  struct stat file{};
  struct statfs filesystem{};
  if (::fstat(descriptor, &file) != 0 || ::fstatfs(descriptor, &filesystem) != 0) return std::nullopt;
  if (filesystem.f_type == DEVPTS_SUPER_MAGIC) return Device{.number = file.st_rdev, .devptsInstance = file.st_dev};
  return Device{.number = file.st_rdev, .devptsInstance = std::nullopt};
}

enum class Holds { Yes, No, CannotTell, OutOfTime };

// A process that has ended is no longer in /proc (ENOENT); one that ends
// between its folder being found and being opened answers ESRCH.
bool Ended(int error) { return error == ENOENT || error == ESRCH; }

// Each entry of /proc/<pid>/fd is a link to the open file itself, whatever
// mount namespace the process sees it in. It is looked at with statx from
// the attributes the kernel already holds (AT_STATX_DONT_SYNC), so that the
// file's own file system is never asked: stat() would wait on a FUSE server
// or NFS server for as long as it stays silent. A device node's number is
// never out of date.
template <typename Matches>
Holds ProcessHolds(pid_t pid, const Matches& matches, Clock::time_point deadline) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  const auto descriptors = qm47::posix::OpenDirectory(folder.c_str());
  if (!descriptors) return Ended(errno) ? Holds::No : Holds::CannotTell;
  while (const dirent* entry = ::readdir(descriptors.get())) {
    if (entry->d_name[0] == '.') continue;
    if (Clock::now() >= deadline) return Holds::OutOfTime;
    struct statx file{};
    if (::statx(::dirfd(descriptors.get()), entry->d_name, AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO,
                &file) != 0) {
      continue;  // closed meanwhile
    }
    if (matches(file)) return Holds::Yes;
  }
  return Holds::No;
}

// A deleter of our own: glibc 2.41 declares fclose with attributes that a
// template argument of decltype(&std::fclose) drops (-Wignored-attributes).
struct CloseFile {
  void operator()(FILE* file) const { static_cast<void>(std::fclose(file)); }
};

struct FlockEntry {
  pid_t pid;
  dev_t device;  // of the file system that holds the locked file
  ino_t inode;
};

// Each line: "1: FLOCK  ADVISORY  WRITE 4242 00:1a:6 0 EOF", the file as
// its device's major and minor (hex) and its inode. A lock waited for is
// marked "->" and held by nobody yet. Another process's only.
std::vector<FlockEntry> FlocksOfOthers() {
  std::vector<FlockEntry> flocks;
  const std::unique_ptr<FILE, CloseFile> locks(std::fopen("/proc/locks", "re"));
  if (!locks) return flocks;
  char line[256];
  while (std::fgets(line, sizeof line, locks.get()) != nullptr) {
    char kind[16];
    int pid = 0;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long inode = 0;
    if (std::sscanf(line, "%*d: %15s %*s %*s %d %x:%x:%lu", kind, &pid, &major, &minor, &inode) != 5) continue;
    if (std::string_view(kind) != "FLOCK" || pid <= 0 || pid == ::getpid()) continue;
    flocks.push_back({.pid = pid, .device = makedev(major, minor), .inode = inode});
  }
  return flocks;
}

}  // namespace

OtherOpeners FindOtherOpeners(int descriptor, Clock::time_point deadline) {
  const auto device = DeviceOpenOn(descriptor);
  if (!device) return {.maybeOpen = true};
  const auto processes = qm47::posix::OpenDirectory("/proc");
  if (!processes) return {.maybeOpen = true};
  const pid_t self = ::getpid();
  OtherOpeners found;
  while (const dirent* entry = ::readdir(processes.get())) {
    const auto pid = PidNamed(entry->d_name);
    if (!pid || *pid == self) continue;
    switch (ProcessHolds(*pid, [&](const struct statx& file) { return device->Is(file); }, deadline)) {
      case Holds::Yes:
        return {.maybeOpen = true, .opener = pid};
      case Holds::CannotTell:
        found.maybeOpen = true;  // one that can be told may still come
        break;
      case Holds::OutOfTime:
        return {.maybeOpen = true, .outOfTime = true};
      case Holds::No:
        break;
    }
  }
  return found;
}

std::optional<pid_t> FlockHolder(int descriptor) {
  struct stat file{};
  if (::fstat(descriptor, &file) != 0) return std::nullopt;
  for (const FlockEntry& flock : FlocksOfOthers()) {
    if (flock.device == file.st_dev && flock.inode == file.st_ino) return flock.pid;
  }
  return std::nullopt;
}

// /proc/locks names a locked file only by its inode, which says nothing of
// the device a node stands for; a process that has that inode open as a
// node of our device does. Only where some other file is locked at all are
// the processes' descriptors looked through.
std::optional<pid_t> FlockHolderOnAnotherNode(int descriptor, Clock::time_point deadline) {
  struct stat own{};
  if (::fstat(descriptor, &own) != 0) return std::nullopt;
  std::vector<FlockEntry> flocks = FlocksOfOthers();
  std::erase_if(flocks,
                [&](const FlockEntry& flock) { return flock.device == own.st_dev && flock.inode == own.st_ino; });
  if (flocks.empty()) return std::nullopt;
  const auto device = DeviceOpenOn(descriptor);
  if (!device) return std::nullopt;
  const auto processes = qm47::posix::OpenDirectory("/proc");
  if (!processes) return std::nullopt;
  const pid_t self = ::getpid();
  std::optional<pid_t> holder;
  const auto lockedNodeOfTheDevice = [&](const struct statx& file) {
    if (!device->Is(file)) return false;
    const dev_t fileSystem = makedev(file.stx_dev_major, file.stx_dev_minor);
    const auto locked = std::find_if(flocks.begin(), flocks.end(), [&](const FlockEntry& flock) {
      return flock.device == fileSystem && flock.inode == file.stx_ino;
    });
    if (locked != flocks.end()) holder = locked->pid;
    return locked != flocks.end();
  };
  while (const dirent* entry = ::readdir(processes.get())) {
    const auto pid = PidNamed(entry->d_name);
    if (!pid || *pid == self) continue;
    const Holds holds = ProcessHolds(*pid, lockedNodeOfTheDevice, deadline);
    if (holds == Holds::Yes) return holder;
    if (holds == Holds::OutOfTime) return std::nullopt;
  }
  return std::nullopt;
}

std::string ProgramName(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/comm";
  const qm47::posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  char name[64];
  const ssize_t length = ::read(fd.Get(), name, sizeof name);
  if (length <= 0) return {};
  std::string program(name, static_cast<std::size_t>(length));
  while (!program.empty() && program.back() == '\n') program.pop_back();
  return program;
}

}  // namespace qm47::winfile::posix
