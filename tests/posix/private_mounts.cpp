#include "private_mounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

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
