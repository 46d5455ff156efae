#include "private_mounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "device_map.h"

namespace {

// The kernel ignores the file system type when changing propagation or
// remounting; a named one keeps valgrind from taking a null one for an error.
constexpr const char* UnchangedType = "none";

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::string EnterPrivateMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) return Failed("unshare(CLONE_NEWNS)");
  // Without this, mounts made here would still reach the machine's namespace.
  if (::mount(nullptr, "/", UnchangedType, MS_REC | MS_PRIVATE, nullptr) != 0) return Failed("make / private");
  return {};
}

std::string MountTmpfs(const std::filesystem::path& where) {
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "mode=0755") != 0) return Failed("tmpfs on " + where.string());
  return {};
}

std::string RemountReadOnly(const std::filesystem::path& where) {
  if (::mount(nullptr, where.c_str(), UnchangedType, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return Failed("read-only remount of " + where.string());
  }
  return {};
}

std::string BindMount(const std::filesystem::path& what, const std::filesystem::path& where) {
  if (::mount(what.c_str(), where.c_str(), UnchangedType, MS_BIND, nullptr) != 0) {
    return Failed("bind " + what.string() + " on " + where.string());
  }
  return {};
}

std::string HideDeviceMaps() {
  const auto folders = winfile_posix::DeviceMapFoldersFromEnvironment();
  for (const auto& folder : {folders.user, std::optional(folders.machine)}) {
    std::error_code notThere;
    if (!folder || !std::filesystem::is_directory(*folder, notThere)) continue;
    if (::mount("qm47-no-map", folder->c_str(), "tmpfs", MS_RDONLY, "size=4k") != 0) {
      return Failed("hiding the device map " + folder->string());
    }
  }
  return {};
}

std::string EachInTurn(std::initializer_list<std::function<std::string()>> steps) {
  for (const auto& step : steps) {
    if (auto failure = step(); !failure.empty()) return failure;
  }
  return {};
}
