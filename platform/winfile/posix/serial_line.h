#pragma once
// Which character devices are serial lines, told from the device number
// alone, before anything is opened: opening some devices does something by
// itself (ptmx makes a new pty pair, a watchdog starts counting), and some
// terminals are no port at all (the user's own terminal, the console).

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace qm47::winfile::posix {

inline constexpr const char* kSystemDeviceTree = "/sys";

// A terminal of sysfs's tty class (/sys/dev/char/<major>:<minor>/subsystem)
// that leads to a device: a UART, a USB adapter, or a pty's slave end, of
// which virtual serial ports are made (devpts gives those no sysfs entry).
// Not /dev/tty, the console, ptmx, a virtual console, nor the caller's own
// controlling terminal.
bool IsSerialLine(dev_t device, std::optional<dev_t> controllingTerminal,
                  const std::filesystem::path& deviceTree = kSystemDeviceTree);

// This process's controlling terminal (/proc/self/stat); none without one.
std::optional<dev_t> ControllingTerminal();

}  // namespace qm47::winfile::posix
