// "COM1" itself, end to end: the name, /dev/ttyS0 and /run/lock, each a
// private stand-in in a mount namespace of a child's own, so that this
// machine's real port is never touched; with no device map in sight, COM1
// is /dev/ttyS0.

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>

#include "child_process.h"
#include "port_fixture.h"
#include "private_namespace.h"

namespace qm47::test {
namespace {

// Refuses to go on unless /dev/ttyS0 is the pty and /run/lock an empty tmpfs.
std::string CheckStandIns(const std::string& slavePath) {
  struct stat port{};
  struct stat pty{};
  if (::stat("/dev/ttyS0", &port) != 0 || ::stat(slavePath.c_str(), &pty) != 0 || port.st_rdev != pty.st_rdev) {
    return "/dev/ttyS0 is not the pty";
  }
  struct statfs lockFolder{};
  if (::statfs("/run/lock", &lockFolder) != 0 || lockFolder.f_type != TMPFS_MAGIC ||
      !FolderListing("/run/lock").empty()) {
    return "/run/lock is not a fresh tmpfs";
  }
  return {};
}

using Com1Test = PortTest;

TEST_F(Com1Test, OpensThePtyStandingInForTtyS0AndLocksItInRunLock) {
  SKIP_UNLESS_PRIVATE_NAMESPACES();
  if (!std::filesystem::exists("/dev/ttyS0")) GTEST_SKIP() << "no /dev/ttyS0 to bind the pty over";
  if (!std::filesystem::is_directory("/run/lock")) GTEST_SKIP() << "no /run/lock to mount a tmpfs over";

  // A user's map that would send COM1 elsewhere, had it not been hidden.
  const Pty elsewhere{Pty::Line::AsMade};
  const posix::TemporaryFolder config{"qm47-posix"};
  std::filesystem::create_directories(config.Path() / "qm47" / "dosdevices");
  std::filesystem::create_symlink(elsewhere.SlavePath(), config.Path() / "qm47" / "dosdevices" / "com1");

  const std::string result = RunInChild([&]() -> std::string {
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    qm47::private_port::EnterPrivatePortNamespace();
    qm47::private_port::BindOverPort(pty.SlavePath());
    if (auto wrong = CheckStandIns(pty.SlavePath()); !wrong.empty()) return wrong;
    PortHandle port(OpenLikeTheProgram());
    if (!port.Valid()) return "open failed: " + std::to_string(GetLastError());
    std::string report = "opened";
    if (FolderListing("/run/lock") != std::vector<std::string>{"LCK..ttyS0=" + PidLine(::getpid())}) {
      report += ", no LCK..ttyS0 of ours";
    }
    DWORD written = 0;
    if (WriteFile(port.Get(), "X", 1, &written, nullptr) == FALSE || written != 1) report += ", write failed";
    port.Close();
    if (!FolderListing("/run/lock").empty()) report += ", lock file left";
    return report;
  });
  EXPECT_EQ(result, "opened");
  EXPECT_EQ(pty.ReceiveAll(), "X");
  EXPECT_EQ(elsewhere.ReceiveAll(), "");
}

}  // namespace
}  // namespace qm47::test
