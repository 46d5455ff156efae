#include "handle_registry.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace winfile_posix {

namespace {

struct OpenHandle {
  std::shared_ptr<SerialPort> port;
  pid_t opener;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<HANDLE, OpenHandle> handles;
};

// Never destroyed: the exit handler below still needs it while static
// objects are torn down.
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
  Registry& registry = TheRegistry();
  const std::scoped_lock lock(registry.mutex);
  const pid_t self = ::getpid();
  std::erase_if(registry.handles, [self](const auto& entry) { return entry.second.opener == self; });
}

}  // namespace

HANDLE RegisterHandle(std::unique_ptr<SerialPort> port) {
  // Failing that (no room for exit handlers), a handle left open at exit
  // keeps its lock file; the kernel still drops the other two locks.
  [[maybe_unused]] static const bool releasedAtExit = std::atexit(ReleaseHandlesAtExit) == 0;

  Registry& registry = TheRegistry();
  const std::scoped_lock lock(registry.mutex);
  HANDLE handle = port.get();
  registry.handles.emplace(handle, OpenHandle{.port = std::move(port), .opener = ::getpid()});
  return handle;
}

std::shared_ptr<SerialPort> FindHandle(HANDLE handle) {
  Registry& registry = TheRegistry();
  const std::scoped_lock lock(registry.mutex);
  const auto found = registry.handles.find(handle);
  return found == registry.handles.end() ? nullptr : found->second.port;
}

bool UnregisterHandle(HANDLE handle) {
  std::shared_ptr<SerialPort> released;  // destroyed after the mutex is let go
  Registry& registry = TheRegistry();
  const std::scoped_lock lock(registry.mutex);
  const auto found = registry.handles.find(handle);
  if (found == registry.handles.end()) return false;
  released = std::move(found->second.port);
  registry.handles.erase(found);
  return true;
}

}  // namespace winfile_posix
