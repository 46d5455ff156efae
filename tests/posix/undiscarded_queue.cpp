#include "undiscarded_queue.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <optional>

namespace qm47::test {
namespace {

struct StandIn {
  dev_t device;
  int queued;
};

std::optional<StandIn> standIn;

bool IsOf(int fd, dev_t device) {
  struct stat status{};
  return ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device;
}

}  // namespace

UndiscardedQueue::UndiscardedQueue(dev_t device, int queued) { standIn = StandIn{device, queued}; }

UndiscardedQueue::~UndiscardedQueue() { standIn.reset(); }

// Defined in the program itself, this is the ioctl that the file calls
// linked into it reach; it goes to the kernel as the C library's would.
// Every request the program makes takes one argument or none.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* const argument = va_arg(arguments, void*);
  va_end(arguments);
  if (request == TIOCOUTQ && standIn && IsOf(fd, standIn->device)) {
    *static_cast<int*>(argument) = standIn->queued;
    return 0;
  }
  return static_cast<int>(::syscall(SYS_ioctl, fd, request, argument));
}

}  // namespace qm47::test
