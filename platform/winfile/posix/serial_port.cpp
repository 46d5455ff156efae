#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "other_openers.h"
#include "win32_error.h"

namespace winfile_posix {

namespace {

SerialPortOpening Failure(DWORD error) { return {.port = nullptr, .error = error}; }

int PollTimeout(std::chrono::steady_clock::duration left) {
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

}  // namespace

SerialPortOpening SerialPort::Open(const char* devicePath, const std::filesystem::path& lockFolder) {
  // O_NONBLOCK: without it, opening a serial line waits for carrier detect.
  // It stays on, and writes wait with poll instead, under a time limit.
  UniqueFd fd(::open(devicePath, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return Failure(Win32ErrorFromErrno(errno));

  // picocom's convention.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return Failure(Win32ErrorFromErrno(errno));

  // Exclusive mode refuses only unprivileged openers, so a privileged one
  // finds it already set by whoever holds the port: a peer that takes no
  // other lock, or a holder that was killed, which leaves the mode set for
  // as long as the terminal lives on (a pty's, while its other end is open).
  // The peer still has the device open, the dead holder no longer: the mode
  // is taken over only when no other process has it open.
  int alreadyExclusive = 0;
  if (::ioctl(fd.get(), TIOCGEXCL, &alreadyExclusive) != 0) return Failure(Win32ErrorFromErrno(errno));
  if (alreadyExclusive != 0) {
    struct stat device {};
    if (::fstat(fd.get(), &device) != 0) return Failure(Win32ErrorFromErrno(errno));
    if (OpenInAnotherProcess(device.st_rdev)) return Failure(ERROR_SHARING_VIOLATION);
  }

  auto lockAttempt = UucpLockFile::Take(lockFolder, devicePath);
  if (lockAttempt.heldByAnother) return Failure(ERROR_SHARING_VIOLATION);

  if (::ioctl(fd.get(), TIOCEXCL) != 0) return Failure(Win32ErrorFromErrno(errno));
  ExclusiveTerminal exclusive(fd.get());

  return {.port = std::unique_ptr<SerialPort>(
              new SerialPort(std::move(fd), std::move(lockAttempt.lock), std::move(exclusive))),
          .error = ERROR_SUCCESS};
}

// A device that has sent XOFF, or a full output buffer, never becomes
// writable: the time limit is what ends the wait. A signal ends poll or write
// early with EINTR; the loop goes on with what is left of the time.
SerialPortWrite SerialPort::Write(const std::byte* data, std::size_t size, std::chrono::milliseconds timeLimit) {
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  std::size_t taken = 0;
  while (taken < size) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return {taken, Win32ErrorFromErrno(ETIMEDOUT)};

    pollfd port{.fd = fd_.get(), .events = POLLOUT, .revents = 0};
    const int ready = ::poll(&port, 1, PollTimeout(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return {taken, Win32ErrorFromErrno(errno)};
    }
    if (ready == 0) continue;
    if ((port.revents & POLLNVAL) != 0) return {taken, Win32ErrorFromErrno(EBADF)};
    if ((port.revents & (POLLERR | POLLHUP)) != 0) return {taken, Win32ErrorFromErrno(EIO)};

    const ssize_t written = ::write(fd_.get(), data + taken, size - taken);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return {taken, Win32ErrorFromErrno(errno)};
    }
    taken += static_cast<std::size_t>(written);
  }
  return {taken, ERROR_SUCCESS};
}

}  // namespace winfile_posix
