#pragma once
// What a crashing process still gives back of its ports on its way out.
// A crash (SIGSEGV, SIGBUS, SIGABRT, ...) ends the process at once, with no
// exit handler; the kernel then closes the descriptor and drops the flock,
// but the lock file stays, and so does exclusive mode while anyone else has
// the terminal open. Both are undone from the signal's handler, by calls
// that are safe there, before the signal takes its course.

#include <sys/types.h>

namespace qm47::winfile::posix {

// Armed while it lives: a crash leaves exclusive mode on `descriptor` and
// removes the lock file at `lockFilePath` (none when null) if it is still
// the file (device, inode) that was made. The first one armed installs the
// handlers of the crash signals, which hand each signal on afterwards to
// whatever handled it before (the default, or a sanitizer's).
class CrashRelease {
 public:
  CrashRelease(int descriptor, const char* lockFilePath, dev_t lockFileDevice, ino_t lockFileInode);
  CrashRelease(CrashRelease&& other) noexcept;
  CrashRelease& operator=(CrashRelease&&) = delete;
  CrashRelease(const CrashRelease&) = delete;
  CrashRelease& operator=(const CrashRelease&) = delete;
  ~CrashRelease();

 private:
  int slot_ = -1;  // -1: none (moved from, or no slot was free)
};

// Gives back what every armed CrashRelease holds, at once. Safe in a signal
// handler and from any thread; each port is released once.
void ReleasePortsInACrash();

}  // namespace qm47::winfile::posix
