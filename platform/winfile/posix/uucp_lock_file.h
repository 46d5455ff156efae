#pragma once
// The UUCP lock file that minicom and other serial programs honour:
// <folder>/LCK..<device name under /dev, '/' as '_'> holding the owner's PID
// as ten right-aligned digits and a newline.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qm47::winfile::posix {

struct UucpLockAttempt;

// Removes its lock file when destroyed, if the file there is still the one
// it made.
class UucpLockFile {
 public:
  // Takes the lock for devicePath in lockFolder; the caller already holds the
  // device's flock, so no other opener that takes both is doing the same.
  // A lock file whose PID is alive means the port is held, in any format in
  // use (ASCII after any white space or a plus sign, with text after the PID
  // or not; four bytes in host order), and so does one that cannot be opened
  // to be read (another user's, mode 0600). An empty or blank one is held
  // while its owner may still be writing it, for about a second. One whose
  // PID is dead or our own, or whose content is not a PID, is stale and
  // replaced: with the flock ours, a file naming us is one we did not make
  // (a process before us with the same PID, as in a restarted container).
  // A stale file's removal is tried twice, since another program may put
  // one back between the removal and our link.
  // A folder that is missing or cannot be written takes no lock file, and
  // the attempt says so without calling the port held: the other two locks
  // still guard it.
  // Two nodes of one device (a container's own /dev node, one made with
  // mknod) name two files: a live one under either name holds the port,
  // and ours is made under the kernel's name (kernelName, as DEVNAME gives
  // it), where peers that open the device by its usual /dev name look. An
  // empty kernelName, or one that gives the same file, is the node's name.
  static UucpLockAttempt Take(const std::filesystem::path& lockFolder, std::string_view devicePath,
                              std::string_view kernelName = {});

  // "LCK..ttyS0" for /dev/ttyS0, "LCK..pts_3" for /dev/pts/3.
  static std::string FileNameFor(std::string_view devicePath);
  // "LCK..ttyS0" for the kernel's name "ttyS0", "LCK..pts_3" for "pts/3".
  static std::string FileNameForKernelName(std::string_view kernelName);

  UucpLockFile(UucpLockFile&& other) noexcept;
  UucpLockFile& operator=(UucpLockFile&&) = delete;
  UucpLockFile(const UucpLockFile&) = delete;
  UucpLockFile& operator=(const UucpLockFile&) = delete;
  ~UucpLockFile();

  const std::filesystem::path& Path() const { return path_; }
  dev_t Device() const { return device_; }
  ino_t Inode() const { return inode_; }

 private:
  UucpLockFile(std::filesystem::path path, dev_t device, ino_t inode)
      : path_(std::move(path)), device_(device), inode_(inode) {}

  std::filesystem::path path_;  // empty once moved from
  // The file as made: whatever is at the path later and is not this file
  // belongs to someone else.
  dev_t device_;
  ino_t inode_;
};

// A stale lock file that we may not remove: another user's in a sticky
// folder (/run/lock), such as one left by root's program.
struct UnremovableLockFile {
  std::filesystem::path path;
  uid_t owner = 0;
  std::string ownerName{};  // from the user database; empty when it has none
};

struct UucpLockAttempt {
  bool heldByAnother = false;
  std::optional<UucpLockFile> lock{};                // empty when held, or when the folder takes no lock file
  std::optional<pid_t> holder{};                     // the live PID the lock file names, when held and readable
  std::filesystem::path heldFile{};                  // the lock file that holds it, when held
  int systemError = 0;                               // why no lock file was made, when none is held by another
  std::optional<UnremovableLockFile> unremovable{};  // what stood in the way of ours, when that was it
  // The file could not even be looked at (no descriptor left, EMFILE): the
  // port may be held, and the open must fail with systemError.
  bool cannotTell = false;
};

}  // namespace qm47::winfile::posix
