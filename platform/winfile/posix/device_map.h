#pragma once
// Which device node a port number stands for: the device map. Its rules and
// why they are so are in docs/internals.md ("On Linux COM1 goes through the
// device map"); the user's account is in README.md and the manual page.

#include <filesystem>
#include <string>
#include <vector>

#include "device_map_folders.h"
#include "port_name.h"

namespace qm47::winfile::posix {

enum class DeviceLookupFault {
  None,
  EntryNotALink,        // the map has com<n>, but not as a symbolic link
  NotACharacterDevice,  // the chain ends at a regular file, a folder, a FIFO, ...
  EntriesDisagree,      // com1 and COM1 in one folder, leading to different places
  MapFolderUnreadable,  // a map folder that may say something cannot be read; errno in systemError
  MapFolderNotAFolder,  // the map's path is there but no folder (a link to a device, a file); fileType
  SystemError,          // a call failed (ENOENT for a dangling link); errno in systemError
};

// What a lookup found, for whoever explains it: which entry named the port
// and where a link was looked for, down to what the chain ends at.
struct DeviceLookup {
  std::string node;            // the device node itself, no link left; empty on a fault
  bool systemConsole = false;  // the node is the system console (/proc/consoles)
  DeviceLookupFault fault = DeviceLookupFault::None;
  int systemError = 0;
  // The map entry that named the port; empty when none did, and then path
  // is the default /dev/ttyS(n-1).
  std::filesystem::path entry;
  std::filesystem::path path;        // the entry or the default: what was resolved
  std::filesystem::path linkTarget;  // the entry's link as written, when it is one
  // The map folders where an entry was looked for, in order.
  std::vector<std::filesystem::path> foldersSearched;
  // EntryNotALink, NotACharacterDevice, MapFolderNotAFolder: the file type
  // (S_IFMT) found; S_IFLNK for a link that leads nowhere.
  unsigned fileType = 0;
  // EntriesDisagree: the other entry of the folder.
  std::filesystem::path otherEntry;

  explicit operator bool() const { return fault == DeviceLookupFault::None; }
};

// Reads the map afresh each time, so that a fixed link counts at the next
// open. Opens nothing: whatever the chain ends at, it is only looked at. An
// entry that exists is the user's word on where the device is: when it
// leads nowhere usable the lookup fails, and no other folder is tried.
// Entries match the port's name in any case (com1, COM1, Com1), as Windows
// port names do; entries of one folder that differ only in case must lead
// to the same node.
DeviceLookup LookUpPortDevice(const ComPort& port, const DeviceMapFolders& folders);

}  // namespace qm47::winfile::posix
