#pragma once
// What a serial line's driver still holds to send, and waiting for it to go.
// Taking bytes is not sending them: a UART driver (8250) or a USB adapter's
// (ftdi_sio) takes up to 4 KiB at once, also while XOFF or a low CTS holds
// the line. Only tcdrain(2) means "sent": it waits for the driver's
// transmitter to be empty (for ftdi_sio, the chip's too). A pty reports
// nothing queued and drains at once, whatever its other side has read.

#include <chrono>
#include <cstddef>
#include <optional>

#include "thread_alarm.h"

namespace qm47::winfile::posix {

struct DrainOutcome {
  bool drained = false;
  int error = 0;  // ETIMEDOUT once the deadline has passed, else what tcdrain reported
};

// tcdrain, ended by the alarm at its deadline, also when the wait begins
// after it. Other signals do not end it, nor start the time anew.
DrainOutcome DrainBefore(int fd, const ThreadAlarm& alarm);

// TIOCOUTQ: the bytes in the driver's queue; empty, with errno set, when the
// line cannot say (an unplugged adapter). A USB adapter's chip may still hold
// a byte that this does not count.
std::optional<std::size_t> QueuedBytes(int fd);

struct DiscardOutcome {
  int error = 0;            // 0, or an errno
  bool leftQueued = false;  // the driver still holds something after the discard
};

// Throws away what the driver still holds. Only where something is queued:
// on a pty, tcflush also drops what the other side has not read yet. The
// 8250 empties its queue; the USB serial drivers cannot empty what is in
// flight (cdc_acm before Linux 6.6 nothing at all: its queue reads the same
// before and after), and that goes only at close, or out on the line once
// the device resumes.
DiscardOutcome DiscardIfQueued(int fd);

}  // namespace qm47::winfile::posix
