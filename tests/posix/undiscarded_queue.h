#pragma once
// A driver that cannot take back what it holds, over a pty, which always
// can: the ioctl(2) calls of this test program, the file calls' own
// included, go through the stand-in, which answers TIOCOUTQ for one device
// as cdc_acm before Linux 6.6 does for a byte it could not send: the same
// count before and after a flush.

#include <sys/types.h>

namespace qm47::test {

class UndiscardedQueue {
 public:
  // TIOCOUTQ on any descriptor of device reports queued, for as long as
  // this object lives; every other call goes to the kernel as it is.
  UndiscardedQueue(dev_t device, int queued);
  UndiscardedQueue(const UndiscardedQueue&) = delete;
  UndiscardedQueue& operator=(const UndiscardedQueue&) = delete;
  ~UndiscardedQueue();
};

}  // namespace qm47::test
