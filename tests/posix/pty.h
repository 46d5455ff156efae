#pragma once
// A pseudo-terminal standing in for a serial device: the port side is the
// slave, the device side the master.

#include <termios.h>

#include <chrono>
#include <string>

#include "unique_fd.h"

class Pty {
 public:
  Pty();

  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_.get(); }
  // The test's own descriptor on the port side, kept open for the whole test
  // so that the terminal and its settings live on between opens.
  int Slave() const { return slave_.get(); }

  termios SlaveSettings() const;
  void ApplySlaveSettings(const termios& settings) const;
  // No output processing, so bytes arrive as written; IXON stays on, so the
  // device can stall the line with XOFF.
  void MakeSlaveRawKeepingFlowControl() const;

  // The device sends one byte to the port.
  void Send(unsigned char byte) const;
  // Whether the port side can take output now; false once XOFF has stopped it.
  bool SlaveWritable() const;
  // Waits (5 s at most) for an XOFF or XON sent to take effect.
  bool WaitUntilSlaveWritable(bool writable) const;
  // Everything that reaches the device until the line has been quiet for
  // quietFor.
  std::string ReceiveAll(std::chrono::milliseconds quietFor = std::chrono::milliseconds(200)) const;
  // Reads until size bytes have arrived or timeLimit has passed.
  std::string Receive(std::size_t size, std::chrono::milliseconds timeLimit) const;

  void CloseMaster() { master_.reset(); }

 private:
  winfile_posix::UniqueFd master_;
  std::string slavePath_;
  winfile_posix::UniqueFd slave_;
};

bool operator==(const termios& a, const termios& b);
