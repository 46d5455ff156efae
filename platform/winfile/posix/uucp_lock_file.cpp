#include "uucp_lock_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "unique_fd.h"

namespace qm47::winfile::posix {

namespace {

enum class LockFileState {
  Absent,
  HeldByLiveProcess,
  Stale,
  Unreachable,  // a folder closed to us: whatever is in it, we cannot see it
};

// Only the ASCII form, "%10d\n", also with more after the PID (some
// programs add their name and user); any other content is garbage left
// behind by something that is no longer there to explain it.
std::optional<pid_t> ParseOwner(std::string_view content) {
  while (content.starts_with(' ')) content.remove_prefix(1);
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(content.data(), content.data() + content.size(), pid);
  if (error != std::errc{} || pid <= 0) return std::nullopt;
  return pid;
}

bool ProcessIsAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// A file that is there but cannot be read may well be a live holder's. A
// symbolic link is no lock file of anyone's: it is never followed, and goes
// as garbage does.
LockFileState InspectUnopened(const std::filesystem::path& lockPath, int openError) {
  if (openError == ENOENT || openError == ENOTDIR) return LockFileState::Absent;
  if (openError == ELOOP) return LockFileState::Stale;
  struct stat file {};
  if (::lstat(lockPath.c_str(), &file) == 0) return LockFileState::HeldByLiveProcess;
  return errno == ENOENT ? LockFileState::Absent : LockFileState::Unreachable;
}

LockFileState Inspect(const std::filesystem::path& lockPath) {
  const UniqueFd fd(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return InspectUnopened(lockPath, errno);
  char content[32];
  ssize_t length = 0;
  do {
    length = ::read(fd.get(), content, sizeof content);
  } while (length < 0 && errno == EINTR);
  if (length < 0) return LockFileState::Stale;
  const auto owner = ParseOwner(std::string_view(content, static_cast<std::size_t>(length)));
  if (!owner || *owner == ::getpid() || !ProcessIsAlive(*owner)) return LockFileState::Stale;
  return LockFileState::HeldByLiveProcess;
}

// A complete lock file under a temporary name, so that the lock file itself
// appears whole or not at all when it is linked to its name.
class TemporaryLockFile {
 public:
  static std::optional<TemporaryLockFile> Create(const std::filesystem::path& folder) {
    std::string pathBuffer = (folder / "LTMP.XXXXXX").string();
    const UniqueFd fd(::mkostemp(pathBuffer.data(), O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat made {};
    if (::fstat(fd.get(), &made) != 0) {
      ::unlink(pathBuffer.c_str());
      return std::nullopt;
    }
    TemporaryLockFile file(pathBuffer, made);
    char content[16];
    const int length = std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
    if (::fchmod(fd.get(), 0644) != 0) return std::nullopt;
    if (::write(fd.get(), content, static_cast<std::size_t>(length)) != length) return std::nullopt;
    return file;
  }

  TemporaryLockFile(TemporaryLockFile&& other) noexcept
      : path_(std::move(other.path_)), device_(other.device_), inode_(other.inode_) {
    other.path_.clear();
  }
  TemporaryLockFile& operator=(TemporaryLockFile&&) = delete;
  TemporaryLockFile(const TemporaryLockFile&) = delete;
  TemporaryLockFile& operator=(const TemporaryLockFile&) = delete;
  ~TemporaryLockFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  const std::string& Path() const { return path_; }
  // The lock file is this very file once linked to its name.
  dev_t Device() const { return device_; }
  ino_t Inode() const { return inode_; }

 private:
  TemporaryLockFile(std::string path, const struct stat& file)
      : path_(std::move(path)), device_(file.st_dev), inode_(file.st_ino) {}

  std::string path_;
  dev_t device_;
  ino_t inode_;
};

}  // namespace

std::string UucpLockFile::FileNameFor(std::string_view devicePath) {
  if (devicePath.starts_with("/dev/")) {
    devicePath.remove_prefix(5);
  } else {
    while (devicePath.starts_with('/')) devicePath.remove_prefix(1);
  }
  std::string name = "LCK..";
  for (const char c : devicePath) name += c == '/' ? '_' : c;
  return name;
}

UucpLockAttempt UucpLockFile::Take(const std::filesystem::path& lockFolder, std::string_view devicePath) {
  const std::filesystem::path lockPath = lockFolder / FileNameFor(devicePath);
  const auto temporary = TemporaryLockFile::Create(lockFolder);
  // A stale file is removed and the link tried once more; finding one there
  // again means another program has just taken the port.
  for (int attempt = 0; attempt < 2; ++attempt) {
    switch (Inspect(lockPath)) {
      case LockFileState::HeldByLiveProcess:
        return {.heldByAnother = true, .lock = std::nullopt};
      case LockFileState::Stale:
        if (::unlink(lockPath.c_str()) != 0 && errno != ENOENT) return {};
        break;
      case LockFileState::Absent:
        break;
      case LockFileState::Unreachable:
        return {};
    }
    if (!temporary) return {};
    if (::link(temporary->Path().c_str(), lockPath.c_str()) == 0) {
      return {.heldByAnother = false, .lock = UucpLockFile(lockPath, temporary->Device(), temporary->Inode())};
    }
    if (errno != EEXIST) return {};  // e.g. a file system without hard links
  }
  return {.heldByAnother = true, .lock = std::nullopt};
}

UucpLockFile::UucpLockFile(UucpLockFile&& other) noexcept
    : path_(std::move(other.path_)), device_(other.device_), inode_(other.inode_) {
  other.path_.clear();
}

// A program that takes no flock (minicom) may have judged our file stale
// and put its own in its place; that one stays.
UucpLockFile::~UucpLockFile() {
  if (path_.empty()) return;
  struct stat there {};
  if (::lstat(path_.c_str(), &there) != 0 || there.st_dev != device_ || there.st_ino != inode_) return;
  ::unlink(path_.c_str());
}

}  // namespace qm47::winfile::posix
