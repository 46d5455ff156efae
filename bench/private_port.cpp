#include "private_port.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "device_map.h"

namespace qm47::bench {
namespace {

constexpr char kPort[] = "/dev/ttyS0";

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("private port: " + what + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.flush();
  if (!file) fail("cannot write " + path);
}

// Mapped to root inside, which is what mounting needs.
void becomeRootInUserNamespace() {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) fail("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
  writeFile("/proc/self/setgroups", "deny");
  writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
  writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// The file calls would send COM1 wherever a device map there names: an
// empty tmpfs over each map folder, so that COM1 is the bound pty.
void hideDeviceMaps() {
  const auto folders = winfile_posix::DeviceMapFoldersFromEnvironment();
  for (const auto& folder : {folders.user, std::optional(folders.machine)}) {
    std::error_code notThere;
    if (!folder || !std::filesystem::is_directory(*folder, notThere)) continue;
    if (::mount("qm47-no-map", folder->c_str(), "tmpfs", MS_RDONLY, "size=4k") != 0) fail("hiding " + folder->string());
  }
}

bool sameNode(const char* one, const char* other) {
  struct stat first{}, second{};
  if (::stat(one, &first) != 0 || ::stat(other, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

PrivatePort::PrivatePort() : device_(std::make_unique<device::Pty>()) {
  if (::access(kPort, F_OK) != 0) fail(std::string(kPort) + " does not exist, so there is nothing to bind over");
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNS) != 0) fail("unshare(CLONE_NEWNS)");
  } else {
    becomeRootInUserNamespace();
  }
  // Nothing done here may reach the mounts the rest of the machine sees.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("making / private");
  if (::mount("qm47-bench-lock", "/run/lock", "tmpfs", 0, "mode=1777,size=1m") != 0) fail("tmpfs over /run/lock");
  hideDeviceMaps();
  bind();
}

device::Pty& PrivatePort::renew() {
  auto fresh = std::make_unique<device::Pty>();
  // Only our own bind goes: the machine's node stays underneath.
  if (::umount2(kPort, MNT_DETACH) != 0) fail(std::string("unmounting the old line from ") + kPort);
  device_ = std::move(fresh);
  bind();
  return *device_;
}

void PrivatePort::bind() {
  const std::string& path = device_->slavePath();
  if (::mount(path.c_str(), kPort, nullptr, MS_BIND, nullptr) != 0) fail("binding " + path + " over " + kPort);
  if (!sameNode(path.c_str(), kPort)) {
    errno = 0;
    fail(std::string(kPort) + " is not " + path + " after the bind");
  }
}

}  // namespace qm47::bench
