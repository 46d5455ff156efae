#pragma once
// Whether a device is open in any process but this one, as fuser(1) finds
// out: through the descriptors that /proc shows for every process.

#include <sys/types.h>

namespace qm47::winfile::posix {

// True also when some process's descriptors cannot be read: then nobody can
// say the device is free of others.
bool OpenInAnotherProcess(dev_t device);

}  // namespace qm47::winfile::posix
