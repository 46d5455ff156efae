#include "link_watch.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace qm47::test {
namespace {
std::function<void(const char*)> watching;
}

LinkWatch::LinkWatch(std::function<void(const char* newPath)> watcher) { watching = std::move(watcher); }

LinkWatch::~LinkWatch() { watching = nullptr; }

// Defined in the program itself, this is the link that the file calls
// linked into it reach; it links as the C library would.
extern "C" int link(const char* oldPath, const char* newPath) noexcept {
  if (watching) watching(newPath);
  return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, oldPath, AT_FDCWD, newPath, 0));
}

}  // namespace qm47::test
