#pragma once
// Whether a device is the system console: a serial line that the kernel
// writes its messages to (booted with console=ttyS0), and where a login
// may run. It is opened all the same, since a device may really hang there,
// but whoever opens it should know.

#include <sys/types.h>

#include <filesystem>

namespace qm47::winfile::posix {

inline constexpr const char* kSystemConsoles = "/proc/consoles";

// The device is among those /proc/consoles lists, by number
// ("ttyS0 -W- (EC p a) 4:64").
bool IsSystemConsole(dev_t device, const std::filesystem::path& consoles = kSystemConsoles);

}  // namespace qm47::winfile::posix
