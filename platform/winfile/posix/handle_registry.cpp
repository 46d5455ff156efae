#include "handle_registry.h"

#include <unistd.h>

#include <cstdlib>
#include <unordered_map>

namespace qm47::winfile::posix {

namespace {

struct OpenHandle {
  std::unique_ptr<SerialPort> port;
  pid_t opener;
};

using Registry = std::unordered_map<HANDLE, OpenHandle>;

// Never destroyed: the exit handler below still needs it while static
// objects are torn down. The program makes its file calls from its one
// thread, so the table needs no lock.
Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

// The program does not close its port when it quits. Releasing it on a
// normal exit removes the lock file and leaves exclusive mode, which would
// otherwise outlive us while anyone else has the terminal open; the class
// library turns the signals that end a session into such an exit. A child
// made by fork inherits the table but not the ports: those are its parent's.
// (Windows needs no such handler: the system closes a dead process's
// handles, and with them its port.)
void ReleaseHandlesAtExit() {
  const pid_t self = ::getpid();
  std::erase_if(TheRegistry(), [self](const auto& entry) { return entry.second.opener == self; });
}

}  // namespace

HANDLE RegisterHandle(std::unique_ptr<SerialPort> port) {
  // Failing that (no room for exit handlers), a handle left open at exit
  // keeps its lock file; the kernel still drops the other two locks.
  [[maybe_unused]] static const bool releasedAtExit = std::atexit(ReleaseHandlesAtExit) == 0;

  HANDLE handle = port.get();
  TheRegistry().emplace(handle, OpenHandle{.port = std::move(port), .opener = ::getpid()});
  return handle;
}

SerialPort* FindHandle(HANDLE handle) {
  const auto found = TheRegistry().find(handle);
  return found == TheRegistry().end() ? nullptr : found->second.port.get();
}

bool UnregisterHandle(HANDLE handle) { return TheRegistry().erase(handle) == 1; }

}  // namespace qm47::winfile::posix
