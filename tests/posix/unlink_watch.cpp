#include "unlink_watch.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace qm47::test {
namespace {
std::function<void(const char*)> watching;
}

UnlinkWatch::UnlinkWatch(std::function<void(const char* path)> watcher) { watching = std::move(watcher); }

UnlinkWatch::~UnlinkWatch() { watching = nullptr; }

// Defined in the program itself, this is the unlink that the file calls
// linked into it reach; it removes the file as the C library would.
extern "C" int unlink(const char* path) noexcept {
  if (watching) watching(path);
  return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

}  // namespace qm47::test
