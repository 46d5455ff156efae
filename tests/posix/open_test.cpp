// Opening: the descriptor it makes, what it leaves alone, and what it refuses.

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "child_process.h"
#include "port_fixture.h"
#include "unique_fd.h"

namespace qm47::test {

using qm47::winfile::posix::UniqueFd;

namespace {

using OpenTest = PortTest;

TEST_F(OpenTest, GivesAWriteOnlyNonBlockingCloseOnExecDescriptorAndTakesItBackOnClose) {
  const auto before = DescriptorsOn(pty.slavePath());
  PortHandle port = Open();
  ASSERT_TRUE(port.valid()) << GetLastError();

  auto after = DescriptorsOn(pty.slavePath());
  ASSERT_EQ(after.size(), before.size() + 1);
  std::erase_if(after, [&](int fd) { return std::find(before.begin(), before.end(), fd) != before.end(); });
  const int fd = after.at(0);
  const int statusFlags = ::fcntl(fd, F_GETFL);
  EXPECT_EQ(statusFlags & O_ACCMODE, O_WRONLY);
  EXPECT_NE(statusFlags & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

  EXPECT_EQ(port.Close(), TRUE);
  EXPECT_EQ(DescriptorsOn(pty.slavePath()), before);
}

// Line settings are the user's (stty, or another program): opening and
// writing must not reset them, so start from settings no default has.
TEST_F(OpenTest, LeavesTheLineSettingsAsTheyWere) {
  termios unusual = pty.slaveSettings();
  ::cfsetispeed(&unusual, B1200);
  ::cfsetospeed(&unusual, B1200);
  unusual.c_cflag = (unusual.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | CSTOPB | PARENB;
  unusual.c_iflag |= IXOFF;
  unusual.c_lflag |= ECHO;
  unusual.c_cc[VMIN] = 5;
  unusual.c_cc[VTIME] = 3;
  pty.applySlaveSettings(unusual);
  const termios before = pty.slaveSettings();

  PortHandle port = Open();
  ASSERT_TRUE(port.valid()) << GetLastError();
  EXPECT_TRUE(pty.slaveSettings() == before) << "changed by the open";
  DWORD written = 0;
  EXPECT_EQ(WriteFile(port.get(), "X", 1, &written, nullptr), TRUE);
  EXPECT_TRUE(pty.slaveSettings() == before) << "changed by the write";
  port.Close();
  EXPECT_TRUE(pty.slaveSettings() == before) << "changed by the close";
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
    if (!port.valid()) return "open failed: " + std::to_string(GetLastError());
    const UniqueFd controlling(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    return controlling ? "gained a controlling terminal" : "no controlling terminal";
  });
  EXPECT_EQ(result, "no controlling terminal");
}

// Write access is the device's to give: a user without it is told so, and
// nothing of the attempt stays behind.
TEST_F(OpenTest, WithoutPermissionIsAccessDeniedAndLeavesNothingBehind) {
  ASSERT_EQ(::chmod(lockFolder.path().c_str(), 01777), 0) << "so that a lock file could be left there";
  ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0400), 0) << "its owner may read it, and nobody may write";
  const std::string result = RunInChild([&]() -> std::string {
    // Root writes whatever the mode says; nobody is not the owner.
    if (::geteuid() == 0) {
      if (auto failed = BecomeNobody(); !failed.empty()) return failed;
    }
    const std::size_t descriptors = OpenDescriptorCount();
    const PortHandle port = Open();
    std::string outcome = port.valid() ? "opened" : "refused " + std::to_string(GetLastError());
    if (OpenDescriptorCount() != descriptors) outcome += ", a descriptor left open";
    return outcome;
  });
  EXPECT_EQ(result, "refused " + std::to_string(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(FolderListing(lockFolder.path()).empty());
}

struct ArgumentsCase {
  const char* name;
  DWORD desiredAccess;
  DWORD shareMode;
  bool securityAttributes;
  DWORD creationDisposition;
  DWORD flagsAndAttributes;
  bool templateFile;
  DWORD error;  // ERROR_SUCCESS: opens
};

class OpenArgumentsTest : public PortTest, public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(OpenArgumentsTest, OpensOnlyWithWhatTheProgramAsksFor) {
  const ArgumentsCase& row = GetParam();
  char stand_in = 0;
  const auto before = DescriptorsOn(pty.slavePath());
  PortHandle port(qm47::winfile::posix::OpenSerialDevice(
      pty.slavePath().c_str(), row.desiredAccess, row.shareMode,
      row.securityAttributes ? reinterpret_cast<LPSECURITY_ATTRIBUTES>(&stand_in) : nullptr,
      row.creationDisposition, row.flagsAndAttributes, row.templateFile ? &stand_in : nullptr, lockFolder.path()));
  const DWORD error = GetLastError();

  if (row.error == ERROR_SUCCESS) {
    EXPECT_TRUE(port.valid()) << error;
    return;
  }
  EXPECT_FALSE(port.valid());
  EXPECT_EQ(error, row.error);
  EXPECT_EQ(DescriptorsOn(pty.slavePath()), before);
  EXPECT_TRUE(FolderListing(lockFolder.path()).empty());
}

constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 1;

INSTANTIATE_TEST_SUITE_P(
    Arguments, OpenArgumentsTest,
    ::testing::Values(
        ArgumentsCase{"the program's own", GENERIC_WRITE, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false, ERROR_SUCCESS},
        ArgumentsCase{"no attributes at all", GENERIC_WRITE, 0, false, OPEN_EXISTING, 0, false, ERROR_SUCCESS},
        ArgumentsCase{"read access", GENERIC_READ, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"read and write", GENERIC_READ | GENERIC_WRITE, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"no access", 0, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"shared reading", GENERIC_WRITE, FILE_SHARE_READ, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"shared writing", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"security attributes", GENERIC_WRITE, 0, true, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"create new", GENERIC_WRITE, 0, false, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"create always", GENERIC_WRITE, 0, false, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"open always", GENERIC_WRITE, 0, false, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"truncate", GENERIC_WRITE, 0, false, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"no disposition", GENERIC_WRITE, 0, false, 0, FILE_ATTRIBUTE_NORMAL, false, ERROR_INVALID_PARAMETER},
        ArgumentsCase{"unknown disposition", GENERIC_WRITE, 0, false, 6, FILE_ATTRIBUTE_NORMAL, false, ERROR_INVALID_PARAMETER},
        ArgumentsCase{"overlapped", GENERIC_WRITE, 0, false, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"read-only attribute", GENERIC_WRITE, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, false, ERROR_NOT_SUPPORTED},
        ArgumentsCase{"template file", GENERIC_WRITE, 0, false, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, true, ERROR_NOT_SUPPORTED}),
    [](const auto& row) {
      std::string name = row.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      std::replace(name.begin(), name.end(), '\'', '_');
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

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

  PortHandle port(OpenLikeTheProgram(path, lockFolder.path()));
  EXPECT_FALSE(port.valid());
  EXPECT_EQ(GetLastError(), GetParam().error);
  EXPECT_EQ(std::filesystem::exists(path), existed) << "OPEN_EXISTING creates nothing";
  EXPECT_TRUE(FolderListing(lockFolder.path()).empty());
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, MissingDeviceTest,
    ::testing::Values(
        MissingDeviceCase{"NoSuchPath",
                          [](Pty&, const posix::TemporaryFolder& folder) { return (folder.path() / "ttyS0").string(); },
                          ERROR_FILE_NOT_FOUND},
        // devpts removes the node with the master.
        MissingDeviceCase{"PtyNodeGoneWithItsMaster",
                          [](Pty& pty, const posix::TemporaryFolder&) {
                            pty.closeMaster();
                            return pty.slavePath();
                          },
                          ERROR_FILE_NOT_FOUND},
        // The terminal itself, still reachable, with no device on the other side.
        MissingDeviceCase{"PtyWhoseMasterIsClosed",
                          [](Pty& pty, const posix::TemporaryFolder&) {
                            pty.closeMaster();
                            return "/proc/self/fd/" + std::to_string(pty.slaveFd());
                          },
                          ERROR_IO_DEVICE},
        MissingDeviceCase{"NotATerminal", [](Pty&, const posix::TemporaryFolder&) { return std::string("/dev/null"); },
                          ERROR_INVALID_FUNCTION}),
    RowName());

}  // namespace
}  // namespace qm47::test
