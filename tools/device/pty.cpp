#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace qm47::device {
namespace {

constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Raw, so the bytes reach the master exactly as written, but with IXON kept:
// the device's XOFF/XON must still stop and restart the program's output.
void makeRawWithFlowControl(int slave) {
  termios settings{};
  if (tcgetattr(slave, &settings) != 0) throwErrno("tcgetattr");
  cfmakeraw(&settings);
  settings.c_iflag |= IXON;
  if (tcsetattr(slave, TCSANOW, &settings) != 0) throwErrno("tcsetattr");
}

}  // namespace

Pty::Pty(Slave slave) : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (!master_) throwErrno("posix_openpt");
  if (grantpt(master_.get()) != 0) throwErrno("grantpt");
  char name[128];
  if (ptsname_r(master_.get(), name, sizeof name) != 0) throwErrno("ptsname_r");
  slavePath_ = name;
  if (slave == Slave::Locked) return;

  if (unlockpt(master_.get()) != 0) throwErrno("unlockpt");
  slave_.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave_) throwErrno("open pty slave");
  makeRawWithFlowControl(slave_.get());
}

std::optional<std::uint8_t> Pty::readByte(std::chrono::milliseconds timeout) {
  if (nextPending_ < pending_.size()) return pending_[nextPending_++];

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd master{master_.get(), POLLIN, 0};
    const int ready = ::poll(&master, 1, static_cast<int>(std::max(left.count(), std::chrono::milliseconds::rep{0})));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throwErrno("poll pty master");
    if (ready == 0) return std::nullopt;

    std::uint8_t buffer[256];
    const ssize_t got = ::read(master_.get(), buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) throwErrno("read pty master");
    if (got == 0) return std::nullopt;
    pending_.assign(buffer, buffer + got);
    nextPending_ = 1;
    return pending_[0];
  }
}

std::vector<std::uint8_t> Pty::readUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<std::uint8_t> bytes;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto byte = readByte(quiet);
    if (!byte) break;
    bytes.push_back(*byte);
  }
  return bytes;
}

void Pty::stall() { sendToProgram(kXoff); }
void Pty::release() { sendToProgram(kXon); }

void Pty::sendToProgram(std::uint8_t byte) {
  for (;;) {
    const ssize_t sent = ::write(master_.get(), &byte, 1);
    if (sent == 1) return;
    if (sent < 0 && errno == EINTR) continue;
    throwErrno("write pty master");
  }
}

}  // namespace qm47::device
