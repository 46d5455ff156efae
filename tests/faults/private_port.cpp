#include "private_port.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "device_map.h"

namespace qm47::faults {
namespace {

constexpr const char* kPort = "/dev/ttyS0";
// A child that hangs is ended by its alarm and fails its case; far above
// what any case needs.
constexpr unsigned kCaseTimeLimitSeconds = 60;

void Check(int result, const std::string& what) {
  if (result != 0) throw std::system_error(errno, std::generic_category(), what);
}

void MountTmpfs(const char* where, unsigned long flags) {
  Check(::mount("qm47-faults", where, "tmpfs", flags, "mode=1777,size=1m"), std::string("tmpfs on ") + where);
}

void EnterPrivateMountNamespace(LockFolder lockFolder) {
  Check(::unshare(CLONE_NEWNS), "unshare(CLONE_NEWNS)");
  // Without this, the mounts below would reach the machine's own namespace.
  Check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), "making / private");
  switch (lockFolder) {
    case LockFolder::Private:
      MountTmpfs("/run/lock", 0);
      break;
    case LockFolder::Missing:
      MountTmpfs("/run", 0);
      break;
    case LockFolder::ReadOnly:
      MountTmpfs("/run/lock", MS_RDONLY);
      break;
  }
}

// The file calls would send COM1 wherever a device map there names: an
// empty tmpfs over each map folder, so that COM1 is the port below.
void HideDeviceMaps() {
  const auto folders = winfile_posix::DeviceMapFoldersFromEnvironment();
  for (const auto& folder : {folders.user, std::optional(folders.machine)}) {
    std::error_code notThere;
    if (!folder || !std::filesystem::is_directory(*folder, notThere)) continue;
    Check(::mount("qm47-no-map", folder->c_str(), "tmpfs", MS_RDONLY, "size=4k"), "hiding " + folder->string());
  }
}

// Checked after each bind: the program must never find the real port there.
void BindOverPort(const std::string& slavePath) {
  Check(::mount(slavePath.c_str(), kPort, nullptr, MS_BIND, nullptr), "binding " + slavePath + " over " + kPort);
  struct stat device {};
  struct stat port {};
  Check(::stat(slavePath.c_str(), &device), "stat " + slavePath);
  Check(::stat(kPort, &port), std::string("stat ") + kPort);
  if (device.st_rdev != port.st_rdev) throw std::runtime_error(std::string(kPort) + " is not " + slavePath);
}

[[noreturn]] void RunCase(LockFolder lockFolder, const std::function<void(PrivatePort&)>& body) {
  ::alarm(kCaseTimeLimitSeconds);
  int status = 0;
  try {
    EnterPrivateMountNamespace(lockFolder);
    HideDeviceMaps();
    PrivatePort port;
    body(port);
    status = ::testing::Test::HasFailure() ? 1 : 0;
  } catch (const std::exception& error) {
    std::printf("the case ended with an exception: %s\n", error.what());
    status = 2;
  }
  static_cast<void>(std::fflush(stdout));
  // A normal exit, so that the leak checker of a sanitizer build looks at
  // what the case left behind.
  std::exit(status);
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

}  // namespace

PrivatePort::PrivatePort() : device_(std::make_unique<device::Pty>()) { BindOverPort(device_->slavePath()); }

// The old bind goes first: once its pty is gone, its node is deleted, and
// nothing can be mounted over a deleted node.
void PrivatePort::PlugInNew() {
  device_ = std::make_unique<device::Pty>();
  Check(::umount2(kPort, MNT_DETACH), std::string("unmounting the old device from ") + kPort);
  BindOverPort(device_->slavePath());
}

void RunWithPrivatePort(LockFolder lockFolder, const std::function<void(PrivatePort&)>& body) {
  static_cast<void>(std::fflush(stdout));  // or the child would print it again
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << "fork: " << std::strerror(errno);
  if (pid == 0) RunCase(lockFolder, body);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the case's child: " << Describe(status) << " (its failures are printed above)";
}

}  // namespace qm47::faults
