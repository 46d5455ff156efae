#pragma once
// A session bus of its own, as a desktop session has one: dbus-daemon
// --session on a socket in a private folder. Programs given its address find
// their desktop's services there, started on demand the first time one is
// asked for (the accessibility bus launcher and its registry, where
// at-spi2-core is installed), and never the machine's own bus. Without a bus
// at all, a machine with dbus-x11 would start a daemon of its own for each X
// program, and those would stay behind.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace qm47::desktop {

class SessionBus {
 public:
  // The socket goes into `folder` (or, when its path would be too long for
  // a socket's, is an abstract one named after it); the daemon, and so everything it starts,
  // runs with `environment` (a private HOME and XDG folders). Throws
  // std::runtime_error when the daemon does not come up.
  SessionBus(const std::string& folder, const std::map<std::string, std::optional<std::string>>& environment);
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  ~SessionBus();

  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& Address() const { return address_; }

  // Stops the daemon and, each by its id, what it started on demand and what
  // those started in turn (which outlives a plain kill of the daemon).
  // Returns the names of the processes it stopped besides the daemon. Throws
  // std::runtime_error when one of them would not go.
  std::vector<std::string> Stop();

 private:
  std::string listen_;  // the address it was told to listen on
  std::string address_;
  std::unique_ptr<Process> daemon_;
};

}  // namespace qm47::desktop
