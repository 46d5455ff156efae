#pragma once
// Whether a device is open in any process but this one, as fuser(1) finds
// out: through the descriptors that /proc shows for every process.

#include <sys/types.h>

#include <optional>
#include <string>

namespace qm47::winfile::posix {

// The device open on `descriptor`. True also when some process's
// descriptors cannot be read: then nobody can say the device is free of
// others.
bool OpenInAnotherProcess(int descriptor);

// A process but this one that has the device open on `descriptor` (which
// may be an O_PATH one, made without opening the device); none when no
// such process could be seen.
std::optional<pid_t> AnotherOpener(int descriptor);

// The process holding a flock(2) on the file open on `descriptor`, as
// /proc/locks lists it; none when it cannot be told.
std::optional<pid_t> FlockHolder(int descriptor);

// The program a process runs, as /proc/<pid>/comm names it; empty when it
// cannot be read.
std::string ProgramName(pid_t pid);

}  // namespace qm47::winfile::posix
