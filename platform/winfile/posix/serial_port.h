#pragma once
// An open serial port: its descriptor and the three locks that keep other
// programs off it while it is open.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "crash_release.h"
#include "device_map.h"
#include "exclusive_terminal.h"
#include "open_fault.h"
#include "port_name.h"
#include "serial_descriptor.h"
#include "thread_alarm.h"
#include "unique_fd.h"
#include "uucp_lock_file.h"

namespace qm47::winfile::posix {

class SerialPort;

struct SerialPortOpening {
  std::unique_ptr<SerialPort> port;  // empty on failure
  OpenFault fault{};                 // on failure: why, as found
  LockFileOutcome lockFile{};        // on success
};

struct SerialPortWrite {
  std::size_t bytesWritten = 0;  // also on failure: what left before it
  int systemError = 0;           // the errno of a failure; 0 once all of it has left
  // A failure's bytes that the driver could not throw away: they may still
  // go out once the line resumes, unless the port is closed first.
  bool leftQueued = false;
  // The write's time limit could not be set (the thread's timer, whose
  // errno systemError is): nothing was written.
  bool noTimer = false;
};

class SerialPort {
 public:
  // The device port's lookup found, write-only and exclusive; the line
  // settings are left as they are.
  static SerialPortOpening Open(const ComPort& port, const DeviceLookup& device,
                                const std::filesystem::path& lockFolder);

  // Succeeds once all of data has left the line, within timeLimit in total.
  // When the time runs out, what is still queued is thrown away, so that
  // nothing of a failed write goes out later where the driver can help it.
  SerialPortWrite Write(const std::byte* data, std::size_t size, std::chrono::milliseconds timeLimit);

  // What is reported of it: the port and its device.
  const ComPort& Port() const { return port_; }
  const std::string& DevicePath() const { return devicePath_; }
  // The device is the system console, as its lookup found, which every line
  // about it says.
  bool IsSystemConsole() const { return systemConsole_; }

 private:
  using Deadline = std::chrono::steady_clock::time_point;

  SerialPort(ComPort port, const DeviceLookup& device, qm47::posix::UniqueFd fd, std::optional<UucpLockFile> lockFile,
             ExclusiveTerminal exclusive)
      : port_(std::move(port)),
        devicePath_(device.node),
        systemConsole_(device.systemConsole),
        fd_(std::move(fd)),
        lockFile_(std::move(lockFile)),
        exclusive_(std::move(exclusive)),
        crashRelease_(fd_.Get(), lockFile_ ? lockFile_->Path().c_str() : nullptr, lockFile_ ? lockFile_->Device() : 0,
                      lockFile_ ? lockFile_->Inode() : 0) {}

  struct HandOver {
    std::size_t taken = 0;
    int error = 0;
  };
  HandOver HandOverBefore(const std::byte* data, std::size_t size, Deadline deadline) const;
  std::optional<SerialPortWrite> WaitUntilSent(std::size_t taken, const ThreadAlarm& alarm) const;
  SerialPortWrite GiveUp(std::size_t taken, int error) const;

  // Taken in this order and released in reverse, as members are destroyed:
  // exclusive mode, the lock file, then the descriptor with its flock. The
  // flock is the first lock taken and the last let go, so among openers
  // that take it, only its holder ever makes or removes a lock file. The
  // descriptor's close is the one step that can wait on the line.
  ComPort port_;
  std::string devicePath_;
  bool systemConsole_;
  SerialDescriptor fd_;
  std::optional<UucpLockFile> lockFile_;
  ExclusiveTerminal exclusive_;
  // Disarmed first, before the release that it stands in for in a crash.
  CrashRelease crashRelease_;
  // The last write ended with all of it sent, so nothing is queued.
  bool allSent_ = false;
};

}  // namespace qm47::winfile::posix
