#pragma once
// Which character devices are serial lines, told from the device number
// alone, before anything is opened: opening some devices does something by
// itself (ptmx makes a new pty pair, a watchdog starts counting), and some
// terminals are no port at all (the user's own terminal, the console).

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qm47::winfile::posix {

inline constexpr const char* kSystemDeviceTree = "/sys";

// What a character device is, as far as its number and sysfs tell.
struct CharacterDevice {
  enum class Kind {
    SerialLine,
    OwnTerminal,               // the caller's controlling terminal
    ControllingTerminalAlias,  // /dev/tty (5:0)
    Console,                   // /dev/console (5:1)
    PtyMultiplexer,            // /dev/ptmx (5:2)
    VirtualConsole,            // /dev/tty0 to /dev/tty63 (4:0-63)
    OfAnotherClass,            // a driver's, of a class other than tty (mem, misc, ...)
    OfNoDriver,                // no driver has the number (no /sys/dev/char entry)
  };
  Kind kind = Kind::OfNoDriver;
  dev_t number = 0;
  std::string deviceClass{};  // OfAnotherClass: the sysfs class ("mem")
  std::string kernelName{};   // OfAnotherClass: the kernel's name for it ("null"), when it has one
};

CharacterDevice ClassifyCharacterDevice(dev_t device, std::optional<dev_t> controllingTerminal,
                                        const std::filesystem::path& deviceTree = kSystemDeviceTree);

// A terminal of sysfs's tty class (/sys/dev/char/<major>:<minor>/subsystem)
// that leads to a device: a UART, a USB adapter, or a pty's slave end, of
// which virtual serial ports are made (devpts gives those no sysfs entry).
// Not /dev/tty, the console, ptmx, a virtual console, nor the caller's own
// controlling terminal.
bool IsSerialLine(dev_t device, std::optional<dev_t> controllingTerminal,
                  const std::filesystem::path& deviceTree = kSystemDeviceTree);

// The kernel's name for a device under /dev ("ttyS0", "ttyUSB0"): DEVNAME
// in its sysfs uevent, whatever node it was reached through. Empty where
// sysfs has no entry for it (a pty's slave).
std::string KernelDeviceName(dev_t device, const std::filesystem::path& deviceTree = kSystemDeviceTree);

// A pty's slave end, by its number (136 to 143).
bool IsPtySlave(dev_t device);

// This process's controlling terminal (/proc/self/stat); none without one.
std::optional<dev_t> ControllingTerminal();

}  // namespace qm47::winfile::posix
