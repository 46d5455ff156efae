#pragma once
// Whether a device is open in any process but this one, as fuser(1) finds
// out: through the descriptors that /proc shows for every process.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace qm47::winfile::posix {

// What the scan of every other process's descriptors found of the device
// open on `descriptor` (which may be an O_PATH one, made without opening the
// device). It learns what each descriptor is without asking that file's own
// file system, which may never answer (a FUSE server that hangs, a hard NFS
// mount), and stops at `deadline`.
struct OtherOpeners {
  // Another process has it open, or some process's descriptors could not
  // be read or were not reached in time: nobody can say it is free.
  bool maybeOpen = false;
  std::optional<pid_t> opener{};  // one seen to have it open
  bool outOfTime = false;         // the scan stopped at its deadline
};

inline constexpr std::chrono::seconds kOpenerScanTimeLimit{2};

OtherOpeners FindOtherOpeners(int descriptor,
                              std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                               kOpenerScanTimeLimit);

// The process holding a flock(2) on the file open on `descriptor`, as
// /proc/locks lists it; none when it cannot be told.
std::optional<pid_t> FlockHolder(int descriptor);

// The process holding a flock(2) on another node of the device open on
// `descriptor` (a second inode with the same device number, made with
// mknod or a container's own /dev): the lock is per inode, so the
// descriptor's own flock does not see it. Found through the processes that
// have that node open, until `deadline`; none when it cannot be found.
std::optional<pid_t> FlockHolderOnAnotherNode(
    int descriptor,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kOpenerScanTimeLimit);

// The program a process runs, as /proc/<pid>/comm names it; empty when it
// cannot be read.
std::string ProgramName(pid_t pid);

}  // namespace qm47::winfile::posix
