#pragma once
// An open serial port: its descriptor and the three locks that keep other
// programs off it while it is open.

#include <winfile.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "exclusive_terminal.h"
#include "unique_fd.h"
#include "uucp_lock_file.h"

namespace winfile_posix {

class SerialPort;

struct SerialPortOpening {
  std::unique_ptr<SerialPort> port;  // empty on failure
  DWORD error = ERROR_SUCCESS;
};

struct SerialPortWrite {
  std::size_t bytesTaken = 0;     // also on failure: what went out before it
  DWORD error = ERROR_SUCCESS;
};

class SerialPort {
 public:
  // Write-only and exclusive; the line settings are left as they are.
  static SerialPortOpening Open(const char* devicePath, const std::filesystem::path& lockFolder);

  // Waits for the port to take all of data, for timeLimit at most in total.
  SerialPortWrite Write(const std::byte* data, std::size_t size, std::chrono::milliseconds timeLimit);

 private:
  SerialPort(UniqueFd fd, std::optional<UucpLockFile> lockFile, ExclusiveTerminal exclusive)
      : fd_(std::move(fd)), lockFile_(std::move(lockFile)), exclusive_(std::move(exclusive)) {}

  // Taken in this order and released in reverse, as members are destroyed:
  // exclusive mode, the lock file, then the descriptor with its flock. The
  // flock is the first lock taken and the last let go, so among openers
  // that take it, only its holder ever makes or removes a lock file.
  UniqueFd fd_;
  std::optional<UucpLockFile> lockFile_;
  ExclusiveTerminal exclusive_;
};

}  // namespace winfile_posix
