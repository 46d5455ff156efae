#include "device_map.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace qm47::winfile::posix {

namespace {

constexpr const char* kMapFolderUnderConfig = "qm47/dosdevices";

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

DeviceLookup Fault(DeviceLookupFault fault, int systemError = 0) {
  return {.node = {}, .fault = fault, .systemError = systemError};
}

// The whole chain at once, links in the folders on the way included; the
// end is looked at without following anything further, so what is checked
// is what gets opened.
DeviceLookup NodeAtEndOf(const std::filesystem::path& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return Fault(DeviceLookupFault::SystemError, errno);
  struct stat node {};
  if (::lstat(resolved.get(), &node) != 0) return Fault(DeviceLookupFault::SystemError, errno);
  // Opening some devices does something by itself, and a FIFO or a folder
  // is no port at all: only a character device is worth an open.
  if (!S_ISCHR(node.st_mode)) return Fault(DeviceLookupFault::NotACharacterDevice);
  return {.node = resolved.get(), .fault = DeviceLookupFault::None, .systemError = 0};
}

enum class EntryState { Absent, Link, Other, Unreadable };

EntryState Inspect(const std::filesystem::path& entry, int& systemError) {
  struct stat status {};
  if (::lstat(entry.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return EntryState::Absent;
    systemError = errno;  // e.g. a folder the user may not read: no telling what it says
    return EntryState::Unreadable;
  }
  return S_ISLNK(status.st_mode) ? EntryState::Link : EntryState::Other;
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

DeviceLookup LookUpPortDevice(int portNumber, const DeviceMapFolders& folders) {
  const std::string entryName = "com" + std::to_string(portNumber);  // lower case, as Wine's links are
  const std::filesystem::path* const mapsInOrder[] = {folders.user ? &*folders.user : nullptr, &folders.machine};
  for (const auto* map : mapsInOrder) {
    if (map == nullptr) continue;
    const auto entry = *map / entryName;
    int systemError = 0;
    switch (Inspect(entry, systemError)) {
      case EntryState::Absent:
        continue;
      case EntryState::Link:
        return NodeAtEndOf(entry);
      case EntryState::Other:
        return Fault(DeviceLookupFault::EntryNotALink);
      case EntryState::Unreadable:
        return Fault(DeviceLookupFault::SystemError, systemError);
    }
  }
  return NodeAtEndOf(folders.devices / ("ttyS" + std::to_string(portNumber - 1)));
}

}  // namespace qm47::winfile::posix
