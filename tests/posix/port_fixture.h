#pragma once
// A pty as the serial port, a lock folder of the test's own, and the port
// opened as CreateFileA opens it once its arguments are checked (those are
// checked through the device map, in device_map_port_test.cpp).

#include <gtest/gtest.h>
#include <unistd.h>
#include <winfile.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>

#include "open_like_the_program.h"
#include "private_namespace.h"
#include "pty.h"
#include "row_name.h"
#include "test_files.h"
#include "uucp_lock_file.h"

namespace qm47::test {

using qm47::device::Pty;

// Closes the handle it holds, so a failed assertion leaves no port open.
class PortHandle {
 public:
  explicit PortHandle(HANDLE handle) : handle_(handle) {}
  PortHandle(PortHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  PortHandle& operator=(PortHandle&&) = delete;
  PortHandle(const PortHandle&) = delete;
  PortHandle& operator=(const PortHandle&) = delete;
  ~PortHandle() { Close(); }

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  BOOL Close() { return Valid() ? CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) : TRUE; }

 private:
  HANDLE handle_;
};

class PortTest : public ::testing::Test {
 protected:
  PortHandle Open() const { return PortHandle(OpenLikeTheProgram(pty.SlavePath(), lockFolder.Path())); }
  std::filesystem::path LockFilePath() const {
    return lockFolder.Path() / qm47::winfile::posix::UucpLockFile::FileNameFor(pty.SlavePath());
  }

  Pty pty;  // raw, with flow control, as a device's line is
  posix::TemporaryFolder lockFolder{"qm47-posix"};
};

}  // namespace qm47::test

// Cases that make a private mount namespace: as root, or as a user where
// the kernel lets users make user namespaces. The reason says which.
#define SKIP_UNLESS_PRIVATE_NAMESPACES()                                       \
  if (const auto refusal = qm47::private_port::PrivateMountNamespaceRefusal()) \
  GTEST_SKIP() << "needs a private mount namespace: " << *refusal

// What only root can show, `why` saying what: becoming another user, or an
// open through exclusive mode (CAP_SYS_ADMIN).
#define SKIP_UNLESS_ROOT(why) \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: " why
