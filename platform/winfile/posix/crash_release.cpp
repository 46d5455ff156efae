#include "crash_release.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

namespace qm47::winfile::posix {

namespace {

// The program holds one port at a time; a few more slots cost nothing.
constexpr int kSlots = 8;

enum SlotState : int { kFree, kFilling, kArmed, kReleased };

// Plain memory that a handler may read: no allocation, no lock.
struct Slot {
  std::atomic<int> state{kFree};
  pid_t owner = 0;  // a forked child's crash gives back nothing of its parent's
  int descriptor = -1;
  bool hasLockFile = false;
  char lockFilePath[PATH_MAX] = {};
  dev_t lockFileDevice = 0;
  ino_t lockFileInode = 0;
};

Slot slots[kSlots];

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction before[NSIG];

// A stack overflow leaves no stack to run the handler on.
alignas(16) char crashStack[64 * 1024];

void Release(Slot& slot, pid_t self) {
  if (slot.state.load() != kArmed || slot.owner != self) return;
  int armed = kArmed;
  if (!slot.state.compare_exchange_strong(armed, kReleased)) return;
  ::ioctl(slot.descriptor, TIOCNXCL);
  if (!slot.hasLockFile) return;
  struct stat file{};
  if (::lstat(slot.lockFilePath, &file) == 0 && file.st_dev == slot.lockFileDevice &&
      file.st_ino == slot.lockFileInode) {
    ::unlink(slot.lockFilePath);
  }
}

// The signal then takes its course as it would have: one sent (kill, raise,
// abort) is sent again, to be delivered once this handler returns; a fault
// comes back by itself when the instruction runs again.
void ReleaseThenCrash(int signal, siginfo_t* info, void* /*context*/) {
  const int savedErrno = errno;
  ReleasePortsInACrash();
  ::sigaction(signal, &before[signal], nullptr);
  if (info == nullptr || info->si_code <= 0) static_cast<void>(::raise(signal));
  errno = savedErrno;
}

void InstallCrashHandlers() {
  // Only where no alternate stack is set already (a sanitizer's).
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    const stack_t crash{.ss_sp = crashStack, .ss_flags = 0, .ss_size = sizeof crashStack};
    ::sigaltstack(&crash, nullptr);
  }
  struct sigaction action{};
  action.sa_sigaction = ReleaseThenCrash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (const int signal : kCrashSignals) {
    if (::sigaction(signal, nullptr, &before[signal]) != 0) continue;
    if (before[signal].sa_handler == SIG_IGN) continue;  // a fault is not ignored; a sent one was meant to be
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

CrashRelease::CrashRelease(int descriptor, const char* lockFilePath, dev_t lockFileDevice, ino_t lockFileInode) {
  static const bool installed = (InstallCrashHandlers(), true);
  static_cast<void>(installed);
  const std::size_t length = lockFilePath == nullptr ? 0 : std::strlen(lockFilePath);
  const bool lockFileFits = lockFilePath != nullptr && length < PATH_MAX;
  for (int i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    Slot& slot = slots[i];
    slot.owner = ::getpid();
    slot.descriptor = descriptor;
    slot.hasLockFile = lockFileFits;
    if (lockFileFits) std::memcpy(slot.lockFilePath, lockFilePath, length + 1);
    slot.lockFileDevice = lockFileDevice;
    slot.lockFileInode = lockFileInode;
    slot.state.store(kArmed);
    slot_ = i;
    return;
  }
}

CrashRelease::CrashRelease(CrashRelease&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

CrashRelease::~CrashRelease() {
  if (slot_ >= 0) slots[slot_].state.store(kFree);
}

void ReleasePortsInACrash() {
  const pid_t self = ::getpid();
  for (Slot& slot : slots) Release(slot, self);
}

}  // namespace qm47::winfile::posix
