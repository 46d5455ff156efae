#pragma once
// Which device node a port number stands for: the device map. As Wine's
// dosdevices folder does for a prefix and the system's port assignment does
// on Windows, the map belongs to the file calls, not to the program: COMn is
// the symbolic link com<n> in the user's map, else in the machine's, else
// /dev/ttyS(n-1).

#include <filesystem>
#include <optional>
#include <string>

namespace qm47::winfile::posix {

inline constexpr const char* kMachineDeviceMapFolder = "/etc/qm47/dosdevices";

struct DeviceMapFolders {
  std::optional<std::filesystem::path> user;  // none when the environment names no absolute folder
  std::filesystem::path machine = kMachineDeviceMapFolder;
  std::filesystem::path devices = "/dev";  // where ttyS<n-1> is when no map names the port
};

// $XDG_CONFIG_HOME/qm47/dosdevices, or $HOME/.config/qm47/dosdevices when
// XDG_CONFIG_HOME is unset, empty or relative, as the XDG base directory
// rules say; none when neither is an absolute folder. Either may be null.
std::optional<std::filesystem::path> UserDeviceMapFolder(const char* xdgConfigHome, const char* home);

// The folders for this process, from its environment as it is now.
DeviceMapFolders DeviceMapFoldersFromEnvironment();

enum class DeviceLookupFault {
  None,
  EntryNotALink,        // the map has com<n>, but not as a symbolic link
  NotACharacterDevice,  // the chain ends at a regular file, a folder, a FIFO, ...
  SystemError,          // a call failed (ENOENT for a dangling link); errno in systemError
};

struct DeviceLookup {
  std::string node;  // the device node itself, no link left; empty on a fault
  DeviceLookupFault fault = DeviceLookupFault::None;
  int systemError = 0;

  explicit operator bool() const { return fault == DeviceLookupFault::None; }
};

// Reads the map afresh each time, so that a fixed link counts at the next
// open. Opens nothing: whatever the chain ends at, it is only looked at. An
// entry that exists is the user's word on where the device is: when it
// leads nowhere usable the lookup fails, and no other folder is tried.
DeviceLookup LookUpPortDevice(int portNumber, const DeviceMapFolders& folders);

}  // namespace qm47::winfile::posix
