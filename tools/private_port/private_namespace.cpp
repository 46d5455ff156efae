#include "private_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "device_map_folders.h"
#include "retry_on_interrupt.h"
#include "unique_fd.h"

namespace qm47::private_port {
namespace {

namespace fs = std::filesystem;

// The kernel ignores the file system type when changing propagation,
// binding or remounting; a named one keeps valgrind from taking a null one
// for an error.
constexpr const char* kUnchangedType = "none";

void Check(int result, const std::string& what) {
  if (result != 0) throw std::system_error(errno, std::generic_category(), what);
}

void MountTmpfs(const fs::path& where, unsigned long flags, const char* options, const char* name = "qm47-private") {
  Check(::mount(name, where.c_str(), "tmpfs", flags, options), "tmpfs on " + where.string());
}

void Bind(const fs::path& what, const fs::path& where, unsigned long flags = 0) {
  Check(::mount(what.c_str(), where.c_str(), kUnchangedType, MS_BIND | flags, nullptr),
        "binding " + what.string() + " on " + where.string());
}

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.flush();
  if (!file) throw std::system_error(errno, std::generic_category(), "writing " + path);
}

// A file to bind a device node over.
void MakeMountPoint(const fs::path& place) {
  const qm47::posix::UniqueFd file(::open(place.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (!file) throw std::system_error(errno, std::generic_category(), "making " + place.string());
}

bool SameNode(const fs::path& one, const fs::path& other) {
  struct stat first{};
  struct stat second{};
  if (::stat(one.c_str(), &first) != 0 || ::stat(other.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string ReadLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// Why the kernel refused this user a user namespace, as the user can mend it.
std::string UserNamespaceRefusal() {
  const std::string limit = ReadLine("/proc/sys/user/max_user_namespaces");
  if (limit == "0") {
    return "this kernel lets no unprivileged user make a user namespace (user.max_user_namespaces is 0): run as "
           "root (sudo), or allow them (sysctl -w user.max_user_namespaces=10000)";
  }
  return "this machine lets this user make no user namespace (user.max_user_namespaces is " +
         (limit.empty() ? std::string("unknown") : limit) +
         ", so a container or a security policy forbids it): run as root (sudo), or where they are allowed";
}

// The user stays who they are inside (their own uid and gid mapped, not
// root): a D-Bus session bus outside checks the uid a client claims against
// the one the kernel reports, so a program that claimed uid 0 would be
// turned away. The new namespace's capabilities are this process's until it
// runs another program.
void EnterUserNamespaceAsOneself() {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    const int error = errno;  // before the limit is read
    throw std::system_error(error, std::generic_category(), UserNamespaceRefusal());
  }
  WriteTextFile("/proc/self/setgroups", "deny");
  WriteTextFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
  WriteTextFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

}  // namespace

void EnterPrivateMountNamespace() {
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNS) != 0) {
      throw std::system_error(errno, std::generic_category(),
                              "root here may not make a mount namespace (a container without CAP_SYS_ADMIN?)");
    }
  } else {
    EnterUserNamespaceAsOneself();
  }
  // Without this, the mounts made here would still reach the machine's namespace.
  Check(::mount(nullptr, "/", kUnchangedType, MS_REC | MS_PRIVATE, nullptr), "making / private");
}

std::optional<std::string> PrivateMountNamespaceRefusal() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::string("pipe2: ") + std::strerror(errno);
  const qm47::posix::UniqueFd readEnd(ends[0]);
  qm47::posix::UniqueFd writeEnd(ends[1]);
  const pid_t child = ::fork();
  if (child < 0) return std::string("fork: ") + std::strerror(errno);
  if (child == 0) {
    std::string refusal;
    try {
      EnterPrivateMountNamespace();
    } catch (const std::exception& failure) {
      refusal = failure.what();
    }
    static_cast<void>(::write(writeEnd.Get(), refusal.data(), refusal.size()));
    ::_exit(0);
  }
  writeEnd.Reset();
  std::string refusal;
  char buffer[512];
  ssize_t got = 0;
  while ((got = qm47::posix::RetryOnInterrupt([&] { return ::read(readEnd.Get(), buffer, sizeof buffer); })) > 0) {
    refusal.append(buffer, static_cast<std::size_t>(got));
  }
  static_cast<void>(qm47::posix::RetryOnInterrupt([&] { return ::waitpid(child, nullptr, 0); }));
  if (refusal.empty()) return std::nullopt;
  return refusal;
}

void MountLockFolder(LockFolder folder) {
  switch (folder) {
    case LockFolder::Private:
      MountTmpfs("/run/lock", 0, "mode=1777,size=1m", "qm47-lock");
      break;
    case LockFolder::Missing:
      MountTmpfs("/run", 0, "mode=1777,size=1m", "qm47-no-lock");
      break;
    case LockFolder::ReadOnly:
      MountTmpfs("/run/lock", MS_RDONLY, "mode=1777,size=1m", "qm47-lock");
      break;
  }
}

void HideDeviceMaps() {
  const auto folders = qm47::winfile::posix::DeviceMapFoldersFromEnvironment();
  for (const auto& folder : {folders.user, std::optional(folders.machine)}) {
    std::error_code notThere;
    if (!folder || !fs::is_directory(*folder, notThere)) continue;
    MountTmpfs(*folder, MS_RDONLY, "size=4k", "qm47-no-map");
  }
}

void EnterPrivatePortNamespace(LockFolder folder) {
  EnterPrivateMountNamespace();
  MountLockFolder(folder);
  HideDeviceMaps();
}

void BindOverPort(const fs::path& device) {
  Bind(device, kPort);
  if (!SameNode(device, kPort)) {
    throw std::runtime_error(std::string(kPort) + " is not " + device.string() + " after the bind");
  }
}

void UnbindPort() { Check(::umount2(kPort, MNT_DETACH), std::string("unmounting the device from ") + kPort); }

void MountEmptyFolder(const fs::path& where) { MountTmpfs(where, 0, "mode=0755"); }

void RemountReadOnly(const fs::path& where) {
  Check(::mount(nullptr, where.c_str(), kUnchangedType, MS_REMOUNT | MS_RDONLY, nullptr),
        "read-only remount of " + where.string());
}

// The real /dev is bound aside first, with its submounts: a plain bind
// would leave /dev/pts behind, empty. The folder it is bound at is no
// TemporaryFolder on purpose: one removed with everything in it while the
// bind was still there would remove the machine's device nodes.
void MountDevWithoutSerialPorts() {
  char keepPattern[] = "/tmp/qm47-dev.XXXXXX";
  if (::mkdtemp(keepPattern) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  const fs::path keep = keepPattern;
  Bind("/dev", keep, MS_REC);
  MountTmpfs("/dev", MS_NOSUID, "mode=0755");
  for (const char* node : {"null", "zero", "full", "random", "urandom", "tty", "ptmx"}) {
    const fs::path place = fs::path("/dev") / node;
    MakeMountPoint(place);
    Bind(keep / node, place);
  }
  fs::create_directory("/dev/pts");
  fs::create_directory("/dev/shm");
  Bind(keep / "pts", "/dev/pts", MS_REC);
  MountTmpfs("/dev/shm", MS_NOSUID | MS_NODEV, "mode=1777");
  fs::create_directory_symlink("/proc/self/fd", "/dev/fd");
  fs::create_symlink("fd/0", "/dev/stdin");
  fs::create_symlink("fd/1", "/dev/stdout");
  fs::create_symlink("fd/2", "/dev/stderr");
  Check(::umount2(keep.c_str(), MNT_DETACH), "unmounting " + keep.string());
  fs::remove(keep);
}

}  // namespace qm47::private_port
