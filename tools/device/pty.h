#pragma once
// A pseudo-terminal standing in for a serial device: the program opens the
// slave path as its port, and the master is the device's end, which sees
// each byte the program sent and can answer, XOFF and XON among them.

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "unique_fd.h"

namespace qm47::device {

class Pty {
 public:
  enum class Slave {
    Usable,
    // Never unlocked, so every open(2) of the slave fails with EIO, as a
    // serial node with no UART behind it does.
    Locked,
  };
  // How the line is set up before anyone opens the slave.
  enum class Line {
    // No processing, so bytes arrive as written; IXON stays on, so the
    // device can stall the program's output with XOFF.
    RawWithFlowControl,
    // No processing and no flow control: bytes as they are, both ways.
    Raw,
    // The settings a fresh pty has, for a test of what an open changes.
    AsMade,
  };

  // Throws std::system_error when the system has no pty to give.
  explicit Pty(Slave slave = Slave::Usable, Line line = Line::RawWithFlowControl);
  explicit Pty(Line line) : Pty(Slave::Usable, line) {}

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_.Get(); }
  // The device's own descriptor on the port side (none for a locked slave),
  // kept open for the pty's life so that the line and its settings live on
  // between the program's opens and the master never sees a hang-up.
  int SlaveFd() const { return slave_.Get(); }

  termios SlaveSettings() const;
  void ApplySlaveSettings(const termios& settings) const;

  // The next byte the program sent, or nothing when none came within the timeout.
  std::optional<std::uint8_t> ReadByte(std::chrono::milliseconds timeout) const;
  // Every byte that arrives until none has come for `quiet` (or `limit` has
  // passed, for a sender that never pauses).
  std::string ReceiveAll(std::chrono::milliseconds quiet = std::chrono::milliseconds(200),
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Reads until `size` bytes have arrived or `limit` has passed.
  std::string Receive(std::size_t size, std::chrono::milliseconds limit) const;

  // The device sends one byte to the program.
  void Send(std::uint8_t byte) const;
  // XOFF: the program's writes stop going through until Release() sends XON.
  // Both return once the line has stopped or resumed (5 s at most, else they
  // throw std::runtime_error).
  void Stall() const;
  void Release() const;

  // Whether the port side can take output now; false once XOFF has stopped it.
  bool SlaveWritable() const;

  // The device's end goes, as when its cable is pulled.
  void CloseMaster() { master_.Reset(); }

 private:
  // Waits (5 s at most) for an XOFF or XON sent to take effect.
  bool WaitUntilSlaveWritable(bool writable) const;

  qm47::posix::UniqueFd master_;
  qm47::posix::UniqueFd slave_;
  std::string slavePath_;
};

}  // namespace qm47::device

// Whether two line settings are the same, speeds included.
bool operator==(const termios& a, const termios& b);
