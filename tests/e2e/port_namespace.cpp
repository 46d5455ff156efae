#include "port_namespace.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "file_text.h"
#include "poll_with_deadline.h"
#include "private_port.h"
#include "unique_fd.h"

namespace qm47::test {
namespace {

// Generous: only "it did not hang" is asserted with these.
constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kFinishTimeout = std::chrono::seconds(5);

constexpr int kReadyFdInChild = 3;

// A process that only holds the private namespace, so that what the program
// leaves there can be looked at after it has ended. It says when its mounts
// are in place: only then may anything join it.
std::unique_ptr<desktop::Process> StartNamespaceKeeper(const std::string& device) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  const qm47::posix::UniqueFd readEnd(ends[0]);
  qm47::posix::UniqueFd writeEnd(ends[1]);
  desktop::ProcessOptions options;
  options.passedDescriptors = {{writeEnd.Get(), kReadyFdInChild}};
  auto keeper = std::make_unique<desktop::Process>(
      WithPrivatePort(device, {"sh", "-c", "echo ready >&3 && exec 3>&- && exec sleep infinity"}), options);
  writeEnd.Reset();
  pollfd ready{readEnd.Get(), POLLIN, 0};
  const int polled = posix::PollWithDeadline(ready, std::chrono::steady_clock::now() + kStartTimeout);
  char answer[6] = {};
  if (polled != 1 || ::read(readEnd.Get(), answer, sizeof answer) != sizeof answer) {
    throw std::runtime_error("the private port's namespace did not come up");
  }
  return keeper;
}

}  // namespace

PortNamespace::PortNamespace(device::Pty::Slave slave)
    : device_(slave), keeper_(StartNamespaceKeeper(device_.SlavePath())) {}

std::vector<std::string> PortNamespace::Inside(const std::vector<std::string>& command) const {
  return InPrivatePortOf(keeper_->Pid(), command);
}

int PortNamespace::RunBeside(const std::vector<std::string>& command) {
  desktop::ProcessOptions quiet;
  quiet.captureErrorOutput = true;  // a refusal is an answer here, not news
  desktop::Process beside(InPrivatePortOf(keeper_->Pid(), command), quiet);
  const auto exitCode = beside.WaitFor(kFinishTimeout);
  if (!exitCode) throw std::runtime_error("the command beside the program did not finish");
  return *exitCode;
}

// The keeper's root is the namespace's view of the file system.
std::vector<std::string> PortNamespace::LockFiles() {
  const std::filesystem::path folder = "/proc/" + std::to_string(keeper_->Pid()) + "/root/run/lock";
  std::vector<std::string> listing;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    listing.push_back(entry.path().filename().string() + "=" + posix::FileText(entry.path()).value_or(""));
  }
  std::sort(listing.begin(), listing.end());
  return listing;
}

bool PortNamespace::PortInExclusiveMode() {
  const posix::UniqueFd port(::open(device_.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!port) {
    if (errno == EBUSY) return true;  // refused by that very mode: the test does not run as root
    throw std::system_error(errno, std::generic_category(), "opening the port beside the program");
  }
  int exclusive = 0;
  if (::ioctl(port.Get(), TIOCGEXCL, &exclusive) != 0)
    throw std::system_error(errno, std::generic_category(), "TIOCGEXCL");
  return exclusive != 0;
}

}  // namespace qm47::test
