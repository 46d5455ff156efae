#pragma once
// A QEMU guest (TCG) whose first serial port is the line under test and
// whose second is its console. Both ports' host sides are ptys held here:
// the line's is the device (it reads what the guest sends, sends XOFF and
// XON, and sets the modem lines), the console's carries the agent's commands
// and replies. The guest's /dev/ttyS0 is its own: nothing here opens this
// machine's serial ports or touches its /run/lock.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pty.h"

namespace qm47::test {

class QemuGuest {
 public:
  struct Image {
    std::filesystem::path kernel;
    std::filesystem::path initramfs;
    std::filesystem::path modemLinesLibrary;  // preloaded into QEMU: see pty_modem_lines.cpp
  };

  // Boots, and waits for the agent to say it is ready.
  explicit QemuGuest(const Image& image);
  QemuGuest(const QemuGuest&) = delete;
  QemuGuest& operator=(const QemuGuest&) = delete;
  // Powers the guest off, or ends QEMU by its process id.
  ~QemuGuest();

  bool Ready() const { return ready_; }
  // A command went unanswered: what the agent says next may be an old reply.
  bool LostTouch() const { return lostTouch_; }

  // One command to the agent and its reply, split into words; empty when
  // none came within timeLimit. Send and AwaitReply split it, for a host that
  // acts while a call is under way.
  std::vector<std::string> Call(const std::string& command,
                                std::chrono::milliseconds timeLimit = std::chrono::seconds(60));
  void Send(const std::string& command);
  std::vector<std::string> AwaitReply(std::chrono::milliseconds timeLimit = std::chrono::seconds(60));

  // The device's side of the line.
  void SendOnLine(unsigned char byte) const;
  // Everything that arrives until the line has been quiet for quietFor.
  std::string ReceiveOnLine(std::chrono::milliseconds quietFor) const;
  // TIOCM_CTS, TIOCM_DSR, TIOCM_CAR, TIOCM_RI: what the device asserts.
  void SetModemLines(int lines) const;

  // All the console showed, for failure messages.
  std::string Transcript() const { return transcript_; }

 private:
  bool ReadConsoleLine(std::string& line, std::chrono::steady_clock::time_point deadline);

  // Bytes as they are, both ways: QEMU turns output processing on again but
  // leaves the newline translation off.
  qm47::device::Pty line_{qm47::device::Pty::Line::Raw};
  qm47::device::Pty console_{qm47::device::Pty::Line::Raw};
  pid_t qemu_ = -1;
  bool ready_ = false;
  bool lostTouch_ = false;
  std::string pending_;     // console bytes not yet split into lines
  std::string transcript_;  // every console line so far
};

}  // namespace qm47::test
