#include "serial_port.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "device_access.h"
#include "other_openers.h"
#include "poll_with_deadline.h"
#include "retry_on_interrupt.h"
#include "serial_line.h"
#include "thread_alarm.h"
#include "transmit_queue.h"

namespace qm47::winfile::posix {

namespace {

SerialPortOpening SystemFailure(int systemError) { return {.port = nullptr, .fault = {.systemError = systemError}}; }

SerialPortOpening NotASerialLine(std::optional<CharacterDevice> device = std::nullopt) {
  return {.port = nullptr, .fault = {.notASerialLine = true, .device = std::move(device)}};
}

SerialPortOpening Held(PortHolder holder) {
  if (holder.pid) holder.program = ProgramName(*holder.pid);
  return {.port = nullptr, .fault = {.holder = std::move(holder)}};
}

// Whoever else has the device open: the holder that a lock or exclusive
// mode stands for. The node is reached without opening the device.
PortHolder HolderAmong(const OtherOpeners& others) {
  if (others.opener) return {.evidence = PortHolder::Evidence::OpenDescriptor, .pid = others.opener};
  return {.evidence = PortHolder::Evidence::Unseen, .searchOutOfTime = others.outOfTime};
}

PortHolder OpenerOf(int descriptor) { return HolderAmong(FindOtherOpeners(descriptor)); }

PortHolder OpenerOf(const char* devicePath) {
  const qm47::posix::UniqueFd node(::open(devicePath, O_PATH | O_CLOEXEC));
  if (!node) return {};
  return OpenerOf(node.Get());
}

// A pty's slave opens only through its devpts instance: a node made with
// mknod for its number elsewhere fails with EIO, as if the device were gone.
bool IsPtyNumberOffItsDevpts(const char* devicePath, dev_t device) {
  struct statfs filesystem{};
  return IsPtySlave(device) && ::statfs(devicePath, &filesystem) == 0 && filesystem.f_type != DEVPTS_SUPER_MAGIC;
}

}  // namespace

// Only a serial line is opened: what a device is, is decided from its
// number before the open. The path is walked again by the open, and a
// folder on it may have changed in between, so the descriptor must be the
// very device that was checked.
SerialPortOpening SerialPort::Open(const ComPort& port, const DeviceLookup& device,
                                   const std::filesystem::path& lockFolder) {
  const char* const devicePath = device.node.c_str();
  struct stat checked{};
  if (::stat(devicePath, &checked) != 0) return SystemFailure(errno);
  if (!S_ISCHR(checked.st_mode)) return NotASerialLine();
  if (auto found = ClassifyCharacterDevice(checked.st_rdev, ControllingTerminal());
      found.kind != CharacterDevice::Kind::SerialLine) {
    return NotASerialLine(std::move(found));
  }
  // O_NONBLOCK: without it, opening a serial line waits for carrier detect.
  // It stays on, and writes wait with poll instead, under a time limit.
  qm47::posix::UniqueFd fd(::open(devicePath, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd && errno == EBUSY) return Held(OpenerOf(devicePath));  // in another's exclusive mode
  if (!fd && (errno == EACCES || errno == EPERM)) {
    SerialPortOpening refused = SystemFailure(errno);
    refused.fault.access = AccessOf(checked);
    return refused;
  }
  if (!fd && errno == EIO && IsPtyNumberOffItsDevpts(devicePath, checked.st_rdev)) {
    return {.port = nullptr, .fault = {.systemError = EIO, .ptyOutsideDevpts = true}};
  }
  if (!fd) return SystemFailure(errno);
  struct stat opened{};
  if (::fstat(fd.Get(), &opened) != 0) return SystemFailure(errno);
  if (!S_ISCHR(opened.st_mode) || opened.st_rdev != checked.st_rdev) {
    return {.port = nullptr, .fault = {.changedWhileOpening = true}};
  }
  // The 8250 driver makes its nodes for ports that may hold no UART, and
  // opens them; only each write then fails (EIO). A driver that cannot say
  // (a pty) answers no type at all.
  if (serial_struct line{}; ::ioctl(fd.Get(), TIOCGSERIAL, &line) == 0 && line.type == PORT_UNKNOWN) {
    return {.port = nullptr, .fault = {.systemError = ENXIO, .noUart = true}};
  }

  // picocom's convention.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      if (const auto holder = FlockHolder(fd.Get()))
        return Held({.evidence = PortHolder::Evidence::Flock, .pid = holder});
      return Held(OpenerOf(fd.Get()));
    }
    return SystemFailure(errno);
  }
  if (const auto holder = FlockHolderOnAnotherNode(fd.Get())) {
    return Held({.evidence = PortHolder::Evidence::Flock, .pid = holder});
  }

  // Exclusive mode refuses only unprivileged openers, so a privileged one
  // finds it already set by whoever holds the port: a peer that takes no
  // other lock, or a holder that was killed, which leaves the mode set for
  // as long as the terminal lives on (a pty's, while its other end is open).
  // The peer still has the device open, the dead holder no longer: the mode
  // is taken over only when no other process has it open.
  int alreadyExclusive = 0;
  if (::ioctl(fd.Get(), TIOCGEXCL, &alreadyExclusive) != 0) return SystemFailure(errno);
  if (alreadyExclusive != 0) {
    if (const OtherOpeners others = FindOtherOpeners(fd.Get()); others.maybeOpen) return Held(HolderAmong(others));
  }

  // Named after the device that was checked, which the descriptor is, and
  // after its kernel name, under which peers that open it by its usual /dev
  // node look.
  auto lockAttempt = UucpLockFile::Take(lockFolder, devicePath, KernelDeviceName(checked.st_rdev));
  if (lockAttempt.cannotTell) return SystemFailure(lockAttempt.systemError);
  if (lockAttempt.heldByAnother) {
    return Held(
        {.evidence = PortHolder::Evidence::LockFile, .pid = lockAttempt.holder, .lockFile = lockAttempt.heldFile});
  }
  const LockFileOutcome lockFile{.made = lockAttempt.lock.has_value(),
                                 .folder = lockFolder,
                                 .systemError = lockAttempt.systemError,
                                 .unremovable = lockAttempt.unremovable};

  if (::ioctl(fd.Get(), TIOCEXCL) != 0) return SystemFailure(errno);
  ExclusiveTerminal exclusive(fd.Get());

  return {.port = std::unique_ptr<SerialPort>(
              new SerialPort(port, device, std::move(fd), std::move(lockAttempt.lock), std::move(exclusive))),
          .fault = {},
          .lockFile = lockFile};
}

// Nothing is added behind bytes that have not left: where the driver cannot
// discard (USB adapters), those of an earlier failed write are still queued,
// and clicks during a stall would otherwise go out together once the line
// resumes. Once a write has ended with all of it sent, nothing is queued,
// and the driver is not asked again. All steps share one deadline, and one
// arming of the thread's alarm.
SerialPortWrite SerialPort::Write(const std::byte* data, std::size_t size, std::chrono::milliseconds timeLimit) {
  const auto alarm = ThreadAlarm::ArmAt(std::chrono::steady_clock::now() + timeLimit);
  if (!alarm) return {.bytesWritten = 0, .systemError = errno, .noTimer = true};
  const bool nothingQueued = std::exchange(allSent_, false);
  if (!nothingQueued) {
    if (auto failure = WaitUntilSent(0, *alarm)) return *failure;
  }
  const HandOver handOver = HandOverBefore(data, size, alarm->FiresAt());
  if (handOver.error != 0) return GiveUp(handOver.taken, handOver.error);
  if (auto failure = WaitUntilSent(size, *alarm)) return *failure;
  allSent_ = true;
  return {.bytesWritten = size, .systemError = 0};
}

// A pty whose device has sent XOFF, or a full output buffer, takes nothing
// and never becomes writable: the deadline is what ends the wait, a signal
// only a moment of it (PollWithDeadline). The write comes first: a line that takes the bytes at once, as it
// mostly does, needs no poll.
SerialPort::HandOver SerialPort::HandOverBefore(const std::byte* data, std::size_t size, Deadline deadline) const {
  std::size_t taken = 0;
  while (taken < size) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return {taken, ETIMEDOUT};

    const ssize_t written =
        qm47::posix::RetryOnInterrupt([&] { return ::write(fd_.Get(), data + taken, size - taken); });
    if (written >= 0) {
      taken += static_cast<std::size_t>(written);
      continue;
    }
    if (errno != EAGAIN) return {taken, errno};

    pollfd port{.fd = fd_.Get(), .events = POLLOUT, .revents = 0};
    const int ready = qm47::posix::PollWithDeadline(port, deadline);
    if (ready < 0) return {taken, errno};
    if (ready == 0) continue;
    if ((port.revents & POLLNVAL) != 0) return {taken, EBADF};
    if ((port.revents & (POLLERR | POLLHUP)) != 0) return {taken, EIO};
  }
  return {taken, 0};
}

// Empty once the driver's transmitter is empty. A line hung up during the
// wait (unplugged) ends it as if drained, its queue thrown away: only the
// line still answering afterwards makes it a success.
std::optional<SerialPortWrite> SerialPort::WaitUntilSent(std::size_t taken, const ThreadAlarm& alarm) const {
  const DrainOutcome drain = DrainBefore(fd_.Get(), alarm);
  if (!drain.drained) return GiveUp(taken, drain.error);
  if (!QueuedBytes(fd_.Get())) return GiveUp(taken, errno);
  return std::nullopt;
}

// What left is what the driver took less what it still holds, counted
// before anything is discarded (the 8250's discard empties the count too).
// Of a line that cannot say what it holds (unplugged), nothing is known to
// have left.
SerialPortWrite SerialPort::GiveUp(std::size_t taken, int error) const {
  const auto queued = QueuedBytes(fd_.Get());
  if (!queued && error == ETIMEDOUT) error = errno;
  const std::size_t left = queued ? taken - std::min(taken, *queued) : 0;
  bool leftQueued = false;
  if (error == ETIMEDOUT) {
    const DiscardOutcome discard = DiscardIfQueued(fd_.Get());
    if (discard.error != 0) error = discard.error;
    leftQueued = discard.leftQueued;
  }
  return {.bytesWritten = left, .systemError = error, .leftQueued = leftQueued};
}

}  // namespace qm47::winfile::posix
