#include "session_bus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "process_sweep.h"
#include "server_start.h"
#include "unique_fd.h"

namespace qm47::desktop {

namespace {

// dbus-daemon refuses a socket path longer than its own limit
// (_DBUS_MAX_SUN_PATH_LENGTH, 99 bytes), well short of sun_path's 108, which
// a folder deep in a build tree, or in a temporary folder, may pass. The bus
// then listens on an abstract socket, which has no path at all, under a name
// made from the folder's, which is unique while the folder lives.
constexpr std::size_t kLongestSocketPath = 99;

std::string ListenAddress(const std::string& socketPath) {
  if (socketPath.size() <= kLongestSocketPath) return "unix:path=" + socketPath;
  return "unix:abstract=qm47-bus-" + std::to_string(::getpid()) + "-" +
         std::to_string(std::hash<std::string>{}(socketPath));
}

}  // namespace

SessionBus::SessionBus(const std::string& folder, const std::map<std::string, std::optional<std::string>>& environment)
    : listen_(ListenAddress(folder + "/bus")) {
  const std::string& listen = listen_;
  ProcessOptions options;
  options.environment = environment;
  // What it starts on demand inherits this, as on a desktop, which is also
  // how those are found again when the bus stops.
  options.environment["DBUS_SESSION_BUS_ADDRESS"] = listen;
  // The services it starts inherit its output and chat on it.
  const qm47::posix::UniqueFd nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!nowhere) throw std::system_error(errno, std::generic_category(), "open /dev/null");
  options.passedDescriptors.emplace_back(nowhere.Get(), STDOUT_FILENO);
  auto started = StartServer({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + listen,
                              "--print-address=" + std::to_string(kReadyLineFd)},
                             options, std::chrono::seconds(20));
  daemon_ = std::move(started.process);
  address_ = started.readyLine;
}

SessionBus::~SessionBus() {
  // A destructor may not throw: what would not go is said on stderr, where
  // the test's output shows it, as Stop() says it to a caller.
  try {
    Stop();
  } catch (const std::exception& error) {
    static_cast<void>(std::fprintf(stderr, "session bus: %s\n", error.what()));
  }
}

std::vector<std::string> SessionBus::Stop() {
  if (!daemon_) return {};
  // What the daemon starts holds DBUS_STARTER_BUS_TYPE; so does what those
  // start through a bus of their own (the accessibility registry, by the
  // accessibility bus), and all of it inherited this bus's address. A
  // program merely given the address is not the bus's to stop.
  std::vector<StrayProcess> startedOnDemand;
  for (auto& process : ProcessesWithEnvironment({listen_, "DBUS_STARTER_BUS_TYPE="}))
    if (process.pid != daemon_->Pid()) startedOnDemand.push_back(std::move(process));
  daemon_->Stop();
  daemon_.reset();
  const auto remaining = StopProcesses(startedOnDemand);
  if (!remaining.empty()) throw std::runtime_error("the session bus: these would not stop: " + Describe(remaining));
  std::vector<std::string> names;
  names.reserve(startedOnDemand.size());
  for (const auto& process : startedOnDemand) names.push_back(process.name);
  return names;
}

}  // namespace qm47::desktop
