#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "poll_until.h"
#include "poll_with_deadline.h"
#include "retry_on_interrupt.h"

namespace qm47::device {
namespace {

constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;

[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// Waits for the master to have bytes; false when none came in time.
bool AwaitInput(int master, posix::Deadline deadline) {
  pollfd device{.fd = master, .events = POLLIN, .revents = 0};
  const int ready = posix::PollWithDeadline(device, deadline);
  if (ready < 0) ThrowErrno("poll pty master");
  return ready == 1;
}

// Up to `size` bytes that are there now, appended; false when the line has
// nothing more to give (hung up or empty).
bool ReadSome(int master, std::string& into, std::size_t size) {
  char buffer[65536];
  const ssize_t got = posix::RetryOnInterrupt([&] { return ::read(master, buffer, std::min(sizeof buffer, size)); });
  if (got > 0) into.append(buffer, static_cast<std::size_t>(got));
  if (got < 0 && errno == EAGAIN) return true;
  return got > 0;
}

}  // namespace

Pty::Pty(Slave slave, Line line) : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (!master_) ThrowErrno("posix_openpt");
  if (::grantpt(master_.Get()) != 0) ThrowErrno("grantpt");
  char name[128];
  if (::ptsname_r(master_.Get(), name, sizeof name) != 0) ThrowErrno("ptsname_r");
  slavePath_ = name;
  if (::fcntl(master_.Get(), F_SETFL, O_NONBLOCK) != 0) ThrowErrno("fcntl pty master");
  if (slave == Slave::Locked) return;

  if (::unlockpt(master_.Get()) != 0) ThrowErrno("unlockpt");
  slave_.Reset(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!slave_) ThrowErrno("open " + slavePath_);
  if (line == Line::AsMade) return;

  termios settings = SlaveSettings();
  ::cfmakeraw(&settings);
  if (line == Line::RawWithFlowControl) settings.c_iflag |= IXON;
  ApplySlaveSettings(settings);
}

termios Pty::SlaveSettings() const {
  termios settings{};
  if (::tcgetattr(slave_.Get(), &settings) != 0) ThrowErrno("tcgetattr");
  return settings;
}

void Pty::ApplySlaveSettings(const termios& settings) const {
  if (::tcsetattr(slave_.Get(), TCSANOW, &settings) != 0) ThrowErrno("tcsetattr");
}

std::optional<std::uint8_t> Pty::ReadByte(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (!AwaitInput(master_.Get(), deadline)) return std::nullopt;
    std::uint8_t byte = 0;
    const ssize_t got = posix::RetryOnInterrupt([&] { return ::read(master_.Get(), &byte, 1); });
    if (got == 1) return byte;
    if (got < 0 && errno == EAGAIN) continue;
    if (got < 0 && errno != EIO) ThrowErrno("read pty master");
    return std::nullopt;  // hung up: nobody has the port open
  }
}

std::string Pty::ReceiveAll(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string received;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto quietEnds = std::min(deadline, std::chrono::steady_clock::now() + quiet);
    if (!AwaitInput(master_.Get(), quietEnds) || !ReadSome(master_.Get(), received, SIZE_MAX)) break;
  }
  return received;
}

std::string Pty::Receive(std::size_t size, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string received;
  while (received.size() < size) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (!AwaitInput(master_.Get(), deadline)) continue;
    if (!ReadSome(master_.Get(), received, size - received.size())) break;
  }
  return received;
}

void Pty::Send(std::uint8_t byte) const {
  if (posix::RetryOnInterrupt([&] { return ::write(master_.Get(), &byte, 1); }) != 1) ThrowErrno("write pty master");
}

// The line discipline takes the master's bytes in later, from a work queue:
// a write the program makes just after XOFF may still go through, and just
// after XON may still wait. Each returns only once its byte has taken effect.
void Pty::Stall() const {
  Send(kXoff);
  if (slave_ && !WaitUntilSlaveWritable(false)) throw std::runtime_error("XOFF did not stop the line");
}

void Pty::Release() const {
  Send(kXon);
  if (slave_ && !WaitUntilSlaveWritable(true)) throw std::runtime_error("XON did not resume the line");
}

bool Pty::SlaveWritable() const {
  pollfd port{.fd = slave_.Get(), .events = POLLOUT, .revents = 0};
  return ::poll(&port, 1, 0) == 1 && (port.revents & POLLOUT) != 0;
}

bool Pty::WaitUntilSlaveWritable(bool writable) const {
  return posix::PollUntil(std::chrono::seconds(5), std::chrono::milliseconds(5),
                          [&] { return SlaveWritable() == writable; });
}

}  // namespace qm47::device

bool operator==(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_line == b.c_line && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) && ::cfgetispeed(&a) == ::cfgetispeed(&b) &&
         ::cfgetospeed(&a) == ::cfgetospeed(&b);
}
