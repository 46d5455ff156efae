#pragma once
// Why an open failed, and what became of the lock file, as found: plain
// data for whoever explains it (port_report.h).

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "device_access.h"
#include "serial_line.h"
#include "uucp_lock_file.h"

namespace qm47::winfile::posix {

// Who has the port, as far as it could be told.
struct PortHolder {
  enum class Evidence {
    LockFile,        // its PID in the lock file
    Flock,           // its flock(2) on the device (/proc/locks)
    OpenDescriptor,  // the device among its open descriptors (/proc/<pid>/fd)
    Unseen,          // the port refused us, but no holder could be seen
  };
  Evidence evidence = Evidence::Unseen;
  std::optional<pid_t> pid{};
  std::string program{};             // /proc/<pid>/comm, when it could be read
  std::filesystem::path lockFile{};  // Evidence::LockFile
  bool searchOutOfTime = false;      // Evidence::Unseen: the search of other processes stopped at its time limit
};

struct OpenFault {
  int systemError = 0;  // the call's errno; 0 when the port is held, or not a serial line
  bool notASerialLine = false;
  std::optional<CharacterDevice> device{};  // not a serial line: what the character device is
  bool changedWhileOpening = false;         // the node opened is not the one checked
  bool ptyOutsideDevpts =
      false;            // a pty's number on a node of another file system, which the kernel will not open (EIO)
  bool noUart = false;  // an 8250 port whose UART the driver never found (PORT_UNKNOWN); systemError ENXIO
  std::optional<PortHolder> holder{};    // the port is held by another program
  std::optional<DeviceAccess> access{};  // permission denied: who may open the device
};

// The lock file of an open that succeeded.
struct LockFileOutcome {
  bool made = false;
  std::filesystem::path folder;
  int systemError = 0;                               // why none was made
  std::optional<UnremovableLockFile> unremovable{};  // a stale one of another user's stood in the way
};

}  // namespace qm47::winfile::posix
