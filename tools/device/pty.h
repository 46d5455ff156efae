#pragma once
// The device's end of a stand-in serial line: a pty whose slave path the
// program opens as its port, and whose master shows each byte it sent.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

  // Throws std::system_error when the system has no pty to give.
  explicit Pty(Slave slave = Slave::Usable);

  const std::string& slavePath() const { return slavePath_; }

  // The next byte the program sent, or nothing when none came within the timeout.
  std::optional<std::uint8_t> readByte(std::chrono::milliseconds timeout);
  // Every byte that arrives until none has come for `quiet` (or `limit` has
  // passed, for a sender that never pauses).
  std::vector<std::uint8_t> readUntilQuiet(std::chrono::milliseconds quiet,
                                           std::chrono::milliseconds limit = std::chrono::seconds(10));

  // XOFF: the program's writes stop going through until release() sends XON.
  void stall();
  void release();

  int masterFd() const { return master_.get(); }

 private:
  void sendToProgram(std::uint8_t byte);

  UniqueFd master_;
  // Held open so the line keeps its settings and the master never sees a
  // hang-up between the program's opens.
  UniqueFd slave_;
  std::string slavePath_;
  std::vector<std::uint8_t> pending_;
  std::size_t nextPending_ = 0;
};

}  // namespace qm47::device
