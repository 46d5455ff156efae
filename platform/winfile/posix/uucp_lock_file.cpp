#include "uucp_lock_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "device_access.h"
#include "out_of_resources.h"
#include "retry_on_interrupt.h"
#include "unique_fd.h"

namespace qm47::winfile::posix {

namespace {

enum class LockFileState {
  Absent,
  HeldByLiveProcess,
  Stale,
  Unreachable,  // a folder closed to us: whatever is in it, we cannot see it
  CannotTell,   // this process has no descriptor or memory left to look with
};

// The formats in use: ASCII, most often "%10d\n", but also after other
// white space or a plus sign, and with more after the PID (some programs add
// their name and user); and, from early UUCP, the PID as four bytes in host
// order. A file of four bytes may be either ("123\n"), so both are asked;
// but a binary PID always has a NUL byte (no PID reaches 2^24), and its other
// bytes may look like digits (the PID 12345 is "90" and two NULs), so text
// with a NUL in it is no ASCII PID. Four bytes of text, read as binary, are
// far beyond any PID.
std::vector<pid_t> OwnersNamedBy(std::string_view content) {
  std::vector<pid_t> owners;
  if (content.size() == sizeof(std::int32_t)) {
    std::int32_t binary = 0;
    std::memcpy(&binary, content.data(), sizeof binary);
    if (binary > 0) owners.push_back(static_cast<pid_t>(binary));
  }
  if (content.find('\0') != std::string_view::npos) return owners;
  std::string_view text = content;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (error == std::errc{} && pid > 0) owners.push_back(pid);
  return owners;
}

// What a file holds between its creation and its owner's write: nothing, or
// the padding before the digits.
bool BeingWritten(std::string_view content) {
  return std::all_of(content.begin(), content.end(),
                     [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

bool ProcessIsAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

struct LockFileReading {
  std::optional<LockFileState> state;  // none while the file is still being written
  std::chrono::system_clock::duration age{};
  std::optional<pid_t> holder{};  // the live owner, HeldByLiveProcess
  int systemError = 0;            // Unreachable
};

// What a look at the file concludes, once it names somebody or has stayed
// blank too long: always a state.
struct LockFileVerdict {
  LockFileState state;
  std::optional<pid_t> holder{};  // the live owner, HeldByLiveProcess
  int systemError = 0;            // Unreachable
};

// A file that is there but cannot be read may well be a live holder's. A
// symbolic link is no lock file of anyone's: it is never followed, and goes
// as garbage does.
LockFileReading InspectUnopened(const std::filesystem::path& lockPath, int openError) {
  if (openError == ENOENT || openError == ENOTDIR) return {.state = LockFileState::Absent};
  if (openError == ELOOP) return {.state = LockFileState::Stale};
  if (OutOfResources(openError)) return {.state = LockFileState::CannotTell, .systemError = openError};
  struct stat file{};
  if (::lstat(lockPath.c_str(), &file) == 0) return {.state = LockFileState::HeldByLiveProcess};
  if (errno == ENOENT) return {.state = LockFileState::Absent};
  return {.state = LockFileState::Unreachable, .systemError = errno};
}

LockFileReading Read(const std::filesystem::path& lockPath) {
  const qm47::posix::UniqueFd fd(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return InspectUnopened(lockPath, errno);
  char content[64];
  const ssize_t length = qm47::posix::RetryOnInterrupt([&] { return ::read(fd.Get(), content, sizeof content); });
  if (length < 0) return {.state = LockFileState::Stale};
  const std::string_view text(content, static_cast<std::size_t>(length));
  const auto owners = OwnersNamedBy(text);
  const auto live = std::find_if(owners.begin(), owners.end(),
                                 [](pid_t owner) { return owner != ::getpid() && ProcessIsAlive(owner); });
  if (live != owners.end()) return {.state = LockFileState::HeldByLiveProcess, .holder = *live};
  struct stat file{};
  if (!BeingWritten(text) || ::fstat(fd.Get(), &file) != 0) return {.state = LockFileState::Stale};
  const auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(file.st_ctim.tv_sec) +
                                                             std::chrono::nanoseconds(file.st_ctim.tv_nsec));
  return {.state = std::nullopt, .age = std::chrono::system_clock::now() - changed};
}

// A file that names nobody yet is held for as long as its owner may still be
// writing it: minicom and most others create it with O_CREAT|O_EXCL and
// write their PID just after. Once it has stayed so for the grace time, by
// its change time or by reading it again, nobody is writing it.
LockFileVerdict Inspect(const std::filesystem::path& lockPath) {
  // Spelled out rather than as 1s and 20ms: cppcheck 2.10 fails on those
  // literals here with an internal error.
  constexpr std::chrono::steady_clock::duration kBeingWrittenAtMost = std::chrono::seconds(1);
  constexpr auto kReadAgainAfter = std::chrono::milliseconds(20);
  std::optional<std::chrono::steady_clock::time_point> stopWaiting;
  for (;;) {
    const LockFileReading reading = Read(lockPath);
    if (reading.state) return {.state = *reading.state, .holder = reading.holder, .systemError = reading.systemError};
    const auto now = std::chrono::steady_clock::now();
    if (!stopWaiting) {
      const auto age = std::clamp<std::chrono::steady_clock::duration>(
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(reading.age),
          std::chrono::steady_clock::duration::zero(), kBeingWrittenAtMost);
      stopWaiting = now + (kBeingWrittenAtMost - age);
    }
    if (now >= *stopWaiting) return {.state = LockFileState::Stale};
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kReadAgainAfter, *stopWaiting - now));
  }
}

// A complete lock file under a temporary name, so that the lock file itself
// appears whole or not at all when it is linked to its name.
class TemporaryLockFile {
 public:
  static std::optional<TemporaryLockFile> Create(const std::filesystem::path& folder) {
    std::string pathBuffer = (folder / "LTMP.XXXXXX").string();
    const qm47::posix::UniqueFd fd(::mkostemp(pathBuffer.data(), O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat made{};
    if (::fstat(fd.Get(), &made) != 0) {
      ::unlink(pathBuffer.c_str());
      return std::nullopt;
    }
    TemporaryLockFile file(pathBuffer, made);
    char content[16];
    const int length = std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
    if (::fchmod(fd.Get(), 0644) != 0) return std::nullopt;
    if (::write(fd.Get(), content, static_cast<std::size_t>(length)) != length) return std::nullopt;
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

// In a sticky folder only the file's owner, the folder's and root may
// remove it (EPERM): whose it is says who can.
UucpLockAttempt CannotRemove(const std::filesystem::path& lockPath, int error) {
  UucpLockAttempt attempt{.systemError = error};
  struct stat file{};
  if (error == EPERM && ::lstat(lockPath.c_str(), &file) == 0) {
    attempt.unremovable =
        UnremovableLockFile{.path = lockPath, .owner = file.st_uid, .ownerName = UserName(file.st_uid)};
  }
  return attempt;
}

}  // namespace

std::string UucpLockFile::FileNameFor(std::string_view devicePath) {
  if (devicePath.starts_with("/dev/")) {
    devicePath.remove_prefix(5);
  } else {
    while (devicePath.starts_with('/')) devicePath.remove_prefix(1);
  }
  return FileNameForKernelName(devicePath);
}

std::string UucpLockFile::FileNameForKernelName(std::string_view kernelName) {
  std::string name = "LCK..";
  for (const char c : kernelName) name += c == '/' ? '_' : c;
  return name;
}

UucpLockAttempt UucpLockFile::Take(const std::filesystem::path& lockFolder, std::string_view devicePath,
                                   std::string_view kernelName) {
  const std::filesystem::path nodeLockPath = lockFolder / FileNameFor(devicePath);
  const std::filesystem::path lockPath =
      kernelName.empty() ? nodeLockPath : lockFolder / FileNameForKernelName(kernelName);
  // A peer that opened this very node took its name's file; a stale one
  // there is no one's to remove on its behalf, and is left as it is.
  if (nodeLockPath != lockPath) {
    const LockFileVerdict reading = Inspect(nodeLockPath);
    if (reading.state == LockFileState::HeldByLiveProcess) {
      return {.heldByAnother = true, .lock = std::nullopt, .holder = reading.holder, .heldFile = nodeLockPath};
    }
    if (reading.state == LockFileState::CannotTell) return {.systemError = reading.systemError, .cannotTell = true};
  }
  const auto temporary = TemporaryLockFile::Create(lockFolder);
  const int temporaryError = temporary ? 0 : errno;
  const auto noLockFile = [](int error) { return UucpLockAttempt{.systemError = error}; };
  // A stale file is removed and the link tried once more; finding one there
  // again means another program has just taken the port.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const LockFileVerdict reading = Inspect(lockPath);
    switch (reading.state) {
      case LockFileState::HeldByLiveProcess:
        return {.heldByAnother = true, .lock = std::nullopt, .holder = reading.holder, .heldFile = lockPath};
      case LockFileState::Stale:
        if (::unlink(lockPath.c_str()) != 0 && errno != ENOENT) return CannotRemove(lockPath, errno);
        break;
      case LockFileState::Absent:
        break;
      case LockFileState::Unreachable:
        return noLockFile(reading.systemError);
      case LockFileState::CannotTell:
        return {.systemError = reading.systemError, .cannotTell = true};
    }
    if (!temporary) return noLockFile(temporaryError);
    if (::link(temporary->Path().c_str(), lockPath.c_str()) == 0) {
      return {.heldByAnother = false, .lock = UucpLockFile(lockPath, temporary->Device(), temporary->Inode())};
    }
    if (errno != EEXIST) return noLockFile(errno);  // e.g. a file system without hard links
  }
  return {.heldByAnother = true, .lock = std::nullopt, .heldFile = lockPath};
}

UucpLockFile::UucpLockFile(UucpLockFile&& other) noexcept
    : path_(std::move(other.path_)), device_(other.device_), inode_(other.inode_) {
  other.path_.clear();
}

// A program that takes no flock (minicom) may have judged our file stale
// and put its own in its place; that one stays.
UucpLockFile::~UucpLockFile() {
  if (path_.empty()) return;
  struct stat there{};
  if (::lstat(path_.c_str(), &there) != 0 || there.st_dev != device_ || there.st_ino != inode_) return;
  ::unlink(path_.c_str());
}

}  // namespace qm47::winfile::posix
