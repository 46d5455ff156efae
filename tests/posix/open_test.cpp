// Opening: the descriptor it makes, what it leaves alone, and what it refuses.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "child_process.h"
#include "device_map.h"
#include "port_fixture.h"
#include "serial_port.h"
#include "unique_fd.h"
#include "win32_error.h"

namespace qm47::test {

using qm47::posix::UniqueFd;

namespace {

using OpenTest = PortTest;

TEST_F(OpenTest, GivesAWriteOnlyNonBlockingCloseOnExecDescriptorAndTakesItBackOnClose) {
  const auto before = DescriptorsOn(pty.SlavePath());
  PortHandle port = Open();
  ASSERT_TRUE(port.Valid()) << GetLastError();

  auto after = DescriptorsOn(pty.SlavePath());
  ASSERT_EQ(after.size(), before.size() + 1);
  std::erase_if(after, [&](int fd) { return std::find(before.begin(), before.end(), fd) != before.end(); });
  const int fd = after.at(0);
  const int statusFlags = ::fcntl(fd, F_GETFL);
  EXPECT_EQ(statusFlags & O_ACCMODE, O_WRONLY);
  EXPECT_NE(statusFlags & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

  EXPECT_EQ(port.Close(), TRUE);
  EXPECT_EQ(DescriptorsOn(pty.SlavePath()), before);
}

// Line settings are the user's (stty, or another program): opening and
// writing must not reset them, so start from settings no default has.
TEST_F(OpenTest, LeavesTheLineSettingsAsTheyWere) {
  termios unusual = pty.SlaveSettings();
  ::cfsetispeed(&unusual, B1200);
  ::cfsetospeed(&unusual, B1200);
  unusual.c_cflag = (unusual.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | CSTOPB | PARENB;
  unusual.c_iflag |= IXOFF;
  unusual.c_lflag |= ECHO;
  unusual.c_cc[VMIN] = 5;
  unusual.c_cc[VTIME] = 3;
  pty.ApplySlaveSettings(unusual);
  const termios before = pty.SlaveSettings();

  PortHandle port = Open();
  ASSERT_TRUE(port.Valid()) << GetLastError();
  EXPECT_TRUE(pty.SlaveSettings() == before) << "changed by the open";
  DWORD written = 0;
  EXPECT_EQ(WriteFile(port.Get(), "X", 1, &written, nullptr), TRUE);
  EXPECT_TRUE(pty.SlaveSettings() == before) << "changed by the write";
  port.Close();
  EXPECT_TRUE(pty.SlaveSettings() == before) << "changed by the close";
}

// A session leader without a terminal gains the first terminal it opens as
// its controlling one, unless the open says otherwise; the port must never
// become that (a hang-up on it would then end the program). Recent kernels
// give no controlling terminal to an open without read access whatever its
// flags; O_NOCTTY is what holds on the others, and for an open that reads.
TEST_F(OpenTest, GivesASessionLeaderNoControllingTerminal) {
  const std::string result = RunInChild([&]() -> std::string {
    if (::setsid() < 0) return std::string("setsid: ") + std::strerror(errno);
    const PortHandle port = Open();
    if (!port.Valid()) return "open failed: " + std::to_string(GetLastError());
    const UniqueFd controlling(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    return controlling ? "gained a controlling terminal" : "no controlling terminal";
  });
  EXPECT_EQ(result, "no controlling terminal");
}

// Write access is the device's to give: a user without it is told so, and
// nothing of the attempt stays behind.
TEST_F(OpenTest, WithoutPermissionIsAccessDeniedAndLeavesNothingBehind) {
  ASSERT_EQ(::chmod(lockFolder.Path().c_str(), 01777), 0) << "so that a lock file could be left there";
  ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0400), 0) << "its owner may read it, and nobody may write";
  const std::string result = RunInChild([&]() -> std::string {
    // Root writes whatever the mode says; nobody is not the owner.
    if (::geteuid() == 0) {
      if (auto failed = BecomeNobody(); !failed.empty()) return failed;
    }
    const std::size_t descriptors = OpenDescriptorCount();
    const PortHandle port = Open();
    std::string outcome = port.Valid() ? "opened" : "refused " + std::to_string(GetLastError());
    if (OpenDescriptorCount() != descriptors) outcome += ", a descriptor left open";
    return outcome;
  });
  EXPECT_EQ(result, "refused " + std::to_string(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
}

struct MissingDeviceCase {
  const char* name;
  std::function<std::string(Pty&, const posix::TemporaryFolder&)> devicePath;  // may change the pty
  DWORD error;
};

class MissingDeviceTest : public PortTest, public ::testing::WithParamInterface<MissingDeviceCase> {};

TEST_P(MissingDeviceTest, GivesNoHandleAndLeavesNothingBehind) {
  const std::string path = GetParam().devicePath(pty, lockFolder);
  const bool existed = std::filesystem::exists(path);
  const std::size_t descriptors = OpenDescriptorCount();

  PortHandle port(OpenLikeTheProgram(path, lockFolder.Path()));
  EXPECT_FALSE(port.Valid());
  EXPECT_EQ(GetLastError(), GetParam().error);
  EXPECT_EQ(std::filesystem::exists(path), existed) << "OPEN_EXISTING creates nothing";
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Devices, MissingDeviceTest,
                         ::testing::Values(MissingDeviceCase{"NoSuchPath",
                                                             [](Pty&, const posix::TemporaryFolder& folder) {
                                                               return (folder.Path() / "ttyS0").string();
                                                             },
                                                             ERROR_FILE_NOT_FOUND},
                                           // devpts removes the node with the master.
                                           MissingDeviceCase{"PtyNodeGoneWithItsMaster",
                                                             [](Pty& pty, const posix::TemporaryFolder&) {
                                                               pty.CloseMaster();
                                                               return pty.SlavePath();
                                                             },
                                                             ERROR_FILE_NOT_FOUND},
                                           // The terminal itself, still reachable, with no device on the other side.
                                           MissingDeviceCase{"PtyWhoseMasterIsClosed",
                                                             [](Pty& pty, const posix::TemporaryFolder&) {
                                                               pty.CloseMaster();
                                                               return "/proc/self/fd/" + std::to_string(pty.SlaveFd());
                                                             },
                                                             ERROR_IO_DEVICE},
                                           MissingDeviceCase{"NotATerminal",
                                                             [](Pty&, const posix::TemporaryFolder&) {
                                                               return std::string("/dev/null");
                                                             },
                                                             ERROR_INVALID_FUNCTION}),
                         RowName());

// Uses up this process's descriptors but `spare`, under a low limit.
void UseUpDescriptorsBut(int spare) {
  const rlimit few{.rlim_cur = 64, .rlim_max = 64};
  ::setrlimit(RLIMIT_NOFILE, &few);
  int last = -1;
  for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO)) last = fd;
  for (int i = 0; i < spare && last >= 0; ++i) ::close(last--);
}

// Out of descriptors, the process can look at no lock file or map folder:
// that is the reason, not a holder that cannot be read nor a folder that
// cannot be read, and the open fails rather than go on without the lock.
TEST_F(PortTest, AtTheDescriptorLimitAStaleLockFileIsNoHolder) {
#if defined(__SANITIZE_ADDRESS__)
  // UndefinedBehaviorSanitizer's own checks of the open's code make a pipe,
  // and with no descriptor to spare they report a fault where there is none.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  PutFile(LockFilePath(), "  " + std::to_string(DeadPid()) + "\n");
  const std::string result = RunInChild([&]() -> std::string {
    UseUpDescriptorsBut(1);  // the device's own
    const HANDLE port = OpenLikeTheProgram(pty.SlavePath(), lockFolder.Path());
    return port == INVALID_HANDLE_VALUE ? "refused " + std::to_string(GetLastError()) : "opened";
  });
  EXPECT_EQ(result, "refused " + std::to_string(qm47::winfile::posix::Win32ErrorFromErrno(EMFILE)));
  EXPECT_EQ(FolderListing(lockFolder.Path()).size(), 1u) << "the stale lock file is not ours to judge now";
}

TEST(DeviceLookup, AtTheDescriptorLimitWithNoMapFolderIsNoUnreadableFolder) {
  const std::string result = RunInChild([]() -> std::string {
    UseUpDescriptorsBut(0);
    const qm47::winfile::posix::DeviceMapFolders folders{
        .user = "/nonexistent/qm47/dosdevices", .machine = "/nonexistent/etc/qm47/dosdevices", .devices = "/dev"};
    const auto lookup = qm47::winfile::posix::LookUpPortDevice(qm47::winfile::posix::ComPort(1), folders);
    return lookup.fault == qm47::winfile::posix::DeviceLookupFault::SystemError ? ::strerrorname_np(lookup.systemError)
                                                                                : "another fault";
  });
  EXPECT_EQ(result, "EMFILE");
}

// A node made with mknod for a pty's number, outside devpts: the kernel
// refuses it with EIO, which is no unplugged device.
TEST_F(PortTest, APtyNumberOffItsDevptsIsSaidToBeSo) {
  SKIP_UNLESS_ROOT("making a device node");
  struct stat slave{};
  ASSERT_EQ(::stat(pty.SlavePath().c_str(), &slave), 0);
  const auto node = lockFolder.Path() / "ptsb";
  ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, slave.st_rdev), 0) << std::strerror(errno);
  const auto opening =
      qm47::winfile::posix::SerialPort::Open(qm47::winfile::posix::ComPort(1), DeviceAt(node), lockFolder.Path());
  if (opening.fault.systemError == EACCES) {
    ::unlink(node.c_str());
    GTEST_SKIP() << "the temporary folder's file system allows no device nodes (nodev)";
  }
  EXPECT_EQ(opening.port, nullptr);
  EXPECT_TRUE(opening.fault.ptyOutsideDevpts);
  EXPECT_EQ(opening.fault.systemError, EIO);
  ::unlink(node.c_str());
}

}  // namespace
}  // namespace qm47::test
