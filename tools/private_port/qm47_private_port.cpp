// qm47-private-port: runs a command that may open COM1 (/dev/ttyS0 on
// Linux) without ever touching this machine's real port.
//
//   qm47-private-port DEVICE -- COMMAND [ARG...]     DEVICE bound over /dev/ttyS0,
//                                                   a private /run/lock, no device map
//   qm47-private-port --join PID -- COMMAND [ARG...] COMMAND in the namespace of PID
//                                                   (started as above), seeing the same
//   qm47-private-port --no-serial-ports -- COMMAND [ARG...]
//                                                   a /dev with no serial port (Wine)
//   qm47-private-port --check                        says why the above cannot work here
//                                                   (status 1), or nothing (status 0)
//
// COMMAND replaces this process (same PID), so a caller that stops the PID
// stops the command. No root needed where the kernel allows unprivileged
// user namespaces.

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "private_namespace.h"
#include "unique_fd.h"

namespace {

namespace fs = std::filesystem;
using namespace qm47::private_port;

constexpr int kUsageStatus = 2;

void Say(const std::string& text) { static_cast<void>(std::fprintf(stderr, "qm47-private-port: %s\n", text.c_str())); }

[[noreturn]] void Usage() {
  Say("usage: qm47-private-port DEVICE -- COMMAND [ARG...] | --join PID -- COMMAND [ARG...] | --check"
      " | --no-serial-ports -- COMMAND [ARG...]");
  std::exit(kUsageStatus);
}

[[noreturn]] void Run(char** command) {
  ::execvp(command[0], command);
  Say(std::string("cannot run ") + command[0] + ": " + std::strerror(errno));
  std::exit(127);
}

qm47::posix::UniqueFd OpenNamespace(const std::string& pid, const char* kind) {
  const std::string path = "/proc/" + pid + "/ns/" + kind;
  qm47::posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw std::system_error(errno, std::generic_category(), "opening " + path);
  return fd;
}

bool SameNamespace(int one, int other) {
  struct stat first{};
  struct stat second{};
  return ::fstat(one, &first) == 0 && ::fstat(other, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The user namespace first, when it is another one: only in there may this
// process join the mount namespace that belongs to it. Credentials stay as
// they are (root inside is this user outside).
void Join(const std::string& pid) {
  const auto user = OpenNamespace(pid, "user");
  const auto mounts = OpenNamespace(pid, "mnt");
  const auto ownUser = OpenNamespace("self", "user");
  if (!SameNamespace(user.Get(), ownUser.Get()) && ::setns(user.Get(), CLONE_NEWUSER) != 0) {
    throw std::system_error(errno, std::generic_category(), "joining the user namespace of " + pid);
  }
  if (::setns(mounts.Get(), CLONE_NEWNS) != 0) {
    throw std::system_error(errno, std::generic_category(), "joining the mount namespace of " + pid);
  }
}

void WithPort(const fs::path& given) {
  std::error_code error;
  if (!fs::exists(given, error)) throw std::runtime_error("no such device: " + given.string());
  if (!fs::exists(kPort, error)) {
    throw std::runtime_error(std::string(kPort) +
                             " does not exist on this machine, so there is nothing to bind the device over");
  }
  const fs::path device = fs::canonical(given);
  EnterPrivatePortNamespace();
  BindOverPort(device);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--check") == 0) {
    const auto refusal = PrivateMountNamespaceRefusal();
    if (refusal) Say(*refusal);
    return refusal ? 1 : 0;
  }
  if (argc < 3) Usage();
  const std::string first = argv[1];
  const int separator = first == "--join" ? 3 : 2;  // where "--" stands
  if (argc <= separator + 1 || std::strcmp(argv[separator], "--") != 0) Usage();
  char** command = argv + separator + 1;
  try {
    if (first == "--join") {
      Join(argv[2]);
    } else if (first == "--no-serial-ports") {
      EnterPrivateMountNamespace();
      MountDevWithoutSerialPorts();
    } else if (first.starts_with("--")) {
      Usage();
    } else {
      WithPort(first);
    }
  } catch (const std::exception& failure) {
    Say(std::string(failure.what()) + "; not running the command");
    return 1;
  }
  Run(command);
}
