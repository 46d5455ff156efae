#include "serial_descriptor.h"

#include <optional>

#include "thread_alarm.h"
#include "transmit_queue.h"

namespace qm47::winfile::posix {

// Nothing of it is ours to report any more: a write that left bytes behind
// has failed already. Where the driver cannot discard (USB adapters), the
// timer ends the close's wait, and the kernel drops the queue then.
SerialDescriptor::~SerialDescriptor() {
  if (!fd_) return;
  [[maybe_unused]] const DiscardOutcome discarded = DiscardIfQueued(fd_.Get());
  [[maybe_unused]] const auto alarm = ThreadAlarm::ArmAt(std::chrono::steady_clock::now() + kCloseTimeLimit);
  fd_.Reset();
}

}  // namespace qm47::winfile::posix
