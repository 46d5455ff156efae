#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

[[noreturn]] void Throw(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

Pty::Pty() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (!master_) Throw("posix_openpt");
  if (::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) Throw("grantpt/unlockpt");
  const char* name = ::ptsname(master_.get());
  if (name == nullptr) Throw("ptsname");
  slavePath_ = name;
  if (::fcntl(master_.get(), F_SETFL, O_NONBLOCK) != 0) Throw("fcntl");
  slave_ = winfile_posix::UniqueFd(::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!slave_) Throw("open " + slavePath_);
}

termios Pty::SlaveSettings() const {
  termios settings{};
  if (::tcgetattr(slave_.get(), &settings) != 0) Throw("tcgetattr");
  return settings;
}

void Pty::ApplySlaveSettings(const termios& settings) const {
  if (::tcsetattr(slave_.get(), TCSANOW, &settings) != 0) Throw("tcsetattr");
}

void Pty::MakeSlaveRawKeepingFlowControl() const {
  termios settings = SlaveSettings();
  ::cfmakeraw(&settings);
  settings.c_iflag |= IXON;
  ApplySlaveSettings(settings);
}

void Pty::Send(unsigned char byte) const {
  if (::write(master_.get(), &byte, 1) != 1) Throw("write to master");
}

bool Pty::SlaveWritable() const {
  pollfd port{.fd = slave_.get(), .events = POLLOUT, .revents = 0};
  return ::poll(&port, 1, 0) == 1 && (port.revents & POLLOUT) != 0;
}

bool Pty::WaitUntilSlaveWritable(bool writable) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (SlaveWritable() != writable) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string Pty::Receive(std::size_t size, std::chrono::milliseconds timeLimit) const {
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  while (received.size() < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd device{.fd = master_.get(), .events = POLLIN, .revents = 0};
    if (::poll(&device, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t length = ::read(master_.get(), buffer, std::min(sizeof buffer, size - received.size()));
    if (length > 0) received.append(buffer, static_cast<std::size_t>(length));
    if (length < 0 && errno != EAGAIN && errno != EINTR) break;
    if (length == 0) break;
  }
  return received;
}

std::string Pty::ReceiveAll(std::chrono::milliseconds quietFor) const {
  std::string received;
  for (;;) {
    pollfd device{.fd = master_.get(), .events = POLLIN, .revents = 0};
    if (::poll(&device, 1, static_cast<int>(quietFor.count())) <= 0) return received;
    char buffer[65536];
    const ssize_t length = ::read(master_.get(), buffer, sizeof buffer);
    if (length <= 0) return received;
    received.append(buffer, static_cast<std::size_t>(length));
  }
}

bool operator==(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_line == b.c_line && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}
