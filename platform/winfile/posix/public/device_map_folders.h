#pragma once
// Where the device map is looked for: the one part of the file calls that
// others need too (the private namespace hides these folders), and so a
// public header of theirs.

#include <filesystem>
#include <optional>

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

}  // namespace qm47::winfile::posix
