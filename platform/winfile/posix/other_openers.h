#pragma once
// Whether a device is open in any process but this one, as fuser(1) finds
// out: through the descriptors that /proc shows for every process.

namespace qm47::winfile::posix {

// The device open on `descriptor`. True also when some process's
// descriptors cannot be read: then nobody can say the device is free of
// others.
bool OpenInAnotherProcess(int descriptor);

}  // namespace qm47::winfile::posix
