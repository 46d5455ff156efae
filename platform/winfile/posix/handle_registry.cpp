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

struct Registry {
  std::mutex lock;
  std::unordered_map<HANDLE, OpenHandle> handles;
  bool released = false;  // the process is ending and has given its ports back
};

// Never destroyed: the exit handler below still needs it while static
// objects are torn down.
Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

// The program does not close its port when it quits. Releasing it as the
// process ends removes the lock file and leaves exclusive mode, which would
// otherwise outlive us while anyone else has the terminal open; the class
// library turns the signals that end a session into a normal exit, and a
// Wayland compositor that goes into std::quick_exit, which may come from any
// thread. A port in use by a write is given back once the write, which is
// bounded, is done with it. A child made by fork inherits the table but not
// the ports: those are its parent's.
// (Windows needs no such handler: the system closes a dead process's
// handles, and with them its port.)
void ReleaseHandlesAsTheProcessEnds() {
  Registry& registry = TheRegistry();
  const std::lock_guard held(registry.lock);
  registry.released = true;
  const pid_t self = ::getpid();
  std::erase_if(registry.handles, [self](const auto& entry) { return entry.second.opener == self; });
}

bool ReleasedAsTheProcessEnds() {
  // Failing either (no room for exit handlers), a handle left open at that
  // end keeps its lock file; the kernel still drops the other two locks.
  return std::atexit(ReleaseHandlesAsTheProcessEnds) == 0 && std::at_quick_exit(ReleaseHandlesAsTheProcessEnds) == 0;
}

}  // namespace

HANDLE RegisterHandle(std::unique_ptr<SerialPort> port) {
  [[maybe_unused]] static const bool released = ReleasedAsTheProcessEnds();

  Registry& registry = TheRegistry();
  const std::lock_guard held(registry.lock);
  if (registry.released) return INVALID_HANDLE_VALUE;
  HANDLE handle = port.get();
  registry.handles.emplace(handle, OpenHandle{.port = std::move(port), .opener = ::getpid()});
  return handle;
}

HeldPort FindHandle(HANDLE handle) {
  Registry& registry = TheRegistry();
  std::unique_lock held(registry.lock);
  const auto found = registry.handles.find(handle);
  SerialPort* const port = found == registry.handles.end() ? nullptr : found->second.port.get();
  return HeldPort(std::move(held), port);
}

bool UnregisterHandle(HANDLE handle) {
  Registry& registry = TheRegistry();
  const std::lock_guard held(registry.lock);
  return registry.handles.erase(handle) == 1;
}

}  // namespace qm47::winfile::posix
