#pragma once
// The UUCP lock file that minicom and other serial programs honour:
// <folder>/LCK..<device name under /dev, '/' as '_'> holding the owner's PID
// as ten right-aligned digits and a newline.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace winfile_posix {

struct UucpLockAttempt;

// Removes its lock file when destroyed.
class UucpLockFile {
 public:
  // Takes the lock for devicePath in lockFolder. A lock file whose PID is
  // alive means the port is held. One whose PID is dead, or whose content
  // cannot be read as a PID, is stale and replaced. A folder that is missing
  // or cannot be written takes no lock file, and the attempt says so without
  // calling the port held: the other two locks still guard it.
  static UucpLockAttempt Take(const std::filesystem::path& lockFolder, std::string_view devicePath);

  // "LCK..ttyS0" for /dev/ttyS0, "LCK..pts_3" for /dev/pts/3.
  static std::string FileNameFor(std::string_view devicePath);

  UucpLockFile(UucpLockFile&& other) noexcept;
  UucpLockFile& operator=(UucpLockFile&&) = delete;
  UucpLockFile(const UucpLockFile&) = delete;
  UucpLockFile& operator=(const UucpLockFile&) = delete;
  ~UucpLockFile();

  const std::filesystem::path& Path() const { return path_; }

 private:
  explicit UucpLockFile(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;  // empty once moved from
};

struct UucpLockAttempt {
  bool heldByAnother = false;
  std::optional<UucpLockFile> lock;  // empty when held, or when the folder takes no lock file
  // The lock replaced a stale file: the port's last holder ended without
  // giving it back.
  bool tookOverStale = false;
};

}  // namespace winfile_posix
