#include "open_watch.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <utility>

namespace qm47::test {
namespace {

std::function<void(const char*)> watching;

int OpenWatched(const char* path, int flags, va_list arguments) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(arguments, mode_t);
  if (watching) watching(path);
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

}  // namespace

OpenCallWatch::OpenCallWatch(std::function<void(const char* path)> watcher) { watching = std::move(watcher); }

OpenCallWatch::~OpenCallWatch() { watching = nullptr; }

// Defined in the program itself, these are the opens that the file calls
// linked into it reach; they open as the C library would.
extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenWatched(path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenWatched(path, flags, arguments);
  va_end(arguments);
  return fd;
}

}  // namespace qm47::test
