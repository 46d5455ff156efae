#include "device_map.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "out_of_resources.h"
#include "port_name.h"
#include "system_console.h"
#include "unique_dir.h"

namespace qm47::winfile::posix {

namespace {

constexpr const char* kMapFolderUnderConfig = "qm47/dosdevices";

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

DeviceLookup Fault(DeviceLookupFault fault, int systemError = 0, unsigned fileType = 0) {
  DeviceLookup lookup;
  lookup.fault = fault;
  lookup.systemError = systemError;
  lookup.fileType = fileType;
  return lookup;
}

// The whole chain at once, links in the folders on the way included; the
// end is looked at without following anything further, so what is checked
// is what gets opened.
DeviceLookup NodeAtEndOf(const std::filesystem::path& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return Fault(DeviceLookupFault::SystemError, errno);
  struct stat node{};
  if (::lstat(resolved.get(), &node) != 0) return Fault(DeviceLookupFault::SystemError, errno);
  // Opening some devices does something by itself, and a FIFO or a folder
  // is no port at all: only a character device is worth an open.
  if (!S_ISCHR(node.st_mode)) return Fault(DeviceLookupFault::NotACharacterDevice, 0, node.st_mode & S_IFMT);
  DeviceLookup lookup;
  lookup.node = resolved.get();
  lookup.systemConsole = IsSystemConsole(node.st_rdev);
  return lookup;
}

DeviceLookup FromEntry(const std::filesystem::path& entry) {
  struct stat status{};
  if (::lstat(entry.c_str(), &status) != 0) return Fault(DeviceLookupFault::SystemError, errno);
  if (!S_ISLNK(status.st_mode)) return Fault(DeviceLookupFault::EntryNotALink, 0, status.st_mode & S_IFMT);
  DeviceLookup lookup = NodeAtEndOf(entry);
  std::error_code ignored;  // a link replaced meanwhile: the lookup says what it found
  lookup.linkTarget = std::filesystem::read_symlink(entry, ignored);
  return lookup;
}

struct FolderEntries {
  std::vector<std::filesystem::path> entries;  // the lower-case name first, if there
  int systemError = 0;                         // the folder could not be read
  unsigned notAFolder = 0;                     // the file type found where the folder should be
};

// What is at the map's own path when it is no folder: the type it leads
// to (a link to an adapter, a FIFO, a file), S_IFLNK for a link that leads
// nowhere, 0 when nothing is there or the path runs through a file.
unsigned WhatIsInsteadOfAFolder(const std::filesystem::path& folder) {
  struct stat status{};
  if (::stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : status.st_mode & S_IFMT;
  if (::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) return S_IFLNK;
  return 0;
}

// The entries of folder named entryName in any case. A folder that may be
// searched but not listed still answers for the name as Wine writes it.
FolderEntries EntriesNamed(const std::filesystem::path& folder, const std::string& entryName) {
  const auto listing = qm47::posix::OpenDirectory(folder.c_str());
  if (!listing) {
    // Something there that is no folder is a slip of the user's (the folder
    // itself linked to the adapter): not the same as no map at all.
    if (errno == ENOENT || errno == ENOTDIR) {
      return {.entries = {}, .systemError = 0, .notAFolder = WhatIsInsteadOfAFolder(folder)};
    }
    if (errno != EACCES) return {.entries = {}, .systemError = errno};
    struct stat status{};
    if (::lstat((folder / entryName).c_str(), &status) == 0) return {.entries = {folder / entryName}, .systemError = 0};
    if (errno == ENOENT) return {};
    return {.entries = {}, .systemError = errno};  // no telling what the folder says
  }
  FolderEntries found;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (EqualsIgnoringCase(entry->d_name, entryName)) found.entries.emplace_back(folder / entry->d_name);
  }
  std::sort(found.entries.begin(), found.entries.end(), [&](const auto& a, const auto& b) {
    const bool aExact = a.filename() == entryName;
    const bool bExact = b.filename() == entryName;
    return aExact != bExact ? aExact : a < b;
  });
  return found;
}

bool SamePlace(const DeviceLookup& a, const DeviceLookup& b) {
  return a.fault == b.fault && a.node == b.node && a.systemError == b.systemError;
}

// One folder's word on the port: its entries must agree.
DeviceLookup FromEntries(const std::vector<std::filesystem::path>& entries) {
  DeviceLookup lookup = FromEntry(entries.front());
  lookup.entry = entries.front();
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (SamePlace(FromEntry(entries[i]), lookup)) continue;
    DeviceLookup disagreement = Fault(DeviceLookupFault::EntriesDisagree);
    disagreement.entry = entries.front();
    disagreement.otherEntry = entries[i];
    return disagreement;
  }
  return lookup;
}

}  // namespace

std::optional<std::filesystem::path> UserDeviceMapFolder(const char* xdgConfigHome, const char* home) {
  if (IsAbsolute(xdgConfigHome)) return std::filesystem::path(xdgConfigHome) / kMapFolderUnderConfig;
  if (IsAbsolute(home)) return std::filesystem::path(home) / ".config" / kMapFolderUnderConfig;
  return std::nullopt;
}

DeviceMapFolders DeviceMapFoldersFromEnvironment() {
  return {.user = UserDeviceMapFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))};
}

DeviceLookup LookUpPortDevice(const ComPort& port, const DeviceMapFolders& folders) {
  const std::filesystem::path* const mapsInOrder[] = {folders.user ? &*folders.user : nullptr, &folders.machine};
  std::vector<std::filesystem::path> searched;
  for (const auto* map : mapsInOrder) {
    if (map == nullptr) continue;
    searched.push_back(*map);
    const FolderEntries found = EntriesNamed(*map, port.entryName);
    DeviceLookup lookup;
    if (OutOfResources(found.systemError)) {
      lookup = Fault(DeviceLookupFault::SystemError, found.systemError);  // nothing wrong with the folder
    } else if (found.systemError != 0) {
      lookup = Fault(DeviceLookupFault::MapFolderUnreadable, found.systemError);
      lookup.path = *map;
    } else if (found.notAFolder != 0) {
      lookup = Fault(DeviceLookupFault::MapFolderNotAFolder, 0, found.notAFolder);
      lookup.path = *map;
      std::error_code notALink;
      lookup.linkTarget = std::filesystem::read_symlink(*map, notALink);
    } else if (found.entries.empty()) {
      continue;
    } else {
      lookup = FromEntries(found.entries);
      lookup.path = lookup.entry;
    }
    lookup.foldersSearched = std::move(searched);
    return lookup;
  }
  const auto defaultNode = folders.devices / ("ttyS" + std::to_string(port.number - 1));
  DeviceLookup lookup = NodeAtEndOf(defaultNode);
  lookup.path = defaultNode;
  lookup.foldersSearched = std::move(searched);
  return lookup;
}

}  // namespace qm47::winfile::posix
