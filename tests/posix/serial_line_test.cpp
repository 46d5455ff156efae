// Only serial lines are opened: which devices are lines, told before any
// open from the device's number (in a sysfs of the test's own, for the
// devices this machine may not have, and in the real one), and the
// descriptor checked to be the device that was checked.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "child_process.h"
#include "open_watch.h"
#include "port_fixture.h"
#include "serial_line.h"
#include "unique_fd.h"

namespace qm47::test {

using qm47::posix::UniqueFd;

namespace {

namespace fs = std::filesystem;

struct DeviceCase {
  const char* name;
  unsigned major;
  unsigned minor;
  const char* sysfsClass;  // none: no entry in /sys/dev/char
  bool controlling;        // the caller's controlling terminal
  bool serialLine;
};

class SerialLineTest : public ::testing::TestWithParam<DeviceCase> {};

// /sys/dev/char/<major>:<minor> links to the device, whose subsystem links
// to its class, as the kernel lays them out.
TEST_P(SerialLineTest, IsToldFromTheDeviceNumberAndItsClass) {
  const DeviceCase& row = GetParam();
  const posix::TemporaryFolder sysfs{"qm47-posix"};
  const dev_t device = ::makedev(row.major, row.minor);
  if (row.sysfsClass != nullptr) {
    const fs::path node = sysfs.Path() / "devices" / "thing";
    fs::create_directories(node);
    fs::create_directories(sysfs.Path() / "class" / row.sysfsClass);
    fs::create_symlink(fs::path("../../class") / row.sysfsClass, node / "subsystem");
    fs::create_directories(sysfs.Path() / "dev" / "char");
    fs::create_symlink("../../devices/thing",
                       sysfs.Path() / "dev" / "char" / (std::to_string(row.major) + ":" + std::to_string(row.minor)));
  }
  const std::optional<dev_t> controlling =
      row.controlling ? std::optional<dev_t>(device) : std::optional<dev_t>(::makedev(136, 99));
  EXPECT_EQ(qm47::winfile::posix::IsSerialLine(device, controlling, sysfs.Path()), row.serialLine);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SerialLineTest,
    ::testing::Values(
        DeviceCase{"Uart", 4, 64, "tty", false, true}, DeviceCase{"UsbAdapter", 188, 0, "tty", false, true},
        DeviceCase{"UsbModem", 166, 0, "tty", false, true}, DeviceCase{"PtySlave", 136, 5, nullptr, false, true},
        DeviceCase{"PtySlaveOfTheLastMajor", 143, 1, nullptr, false, true},
        DeviceCase{"PtySlaveThatIsTheControllingTerminal", 136, 5, nullptr, true, false},
        DeviceCase{"UartThatIsTheControllingTerminal", 4, 64, "tty", true, false},
        DeviceCase{"ControllingTerminalAlias", 5, 0, "tty", false, false},
        DeviceCase{"Console", 5, 1, "tty", false, false}, DeviceCase{"Ptmx", 5, 2, "tty", false, false},
        DeviceCase{"FirstVirtualConsole", 4, 0, "tty", false, false},
        DeviceCase{"LastVirtualConsole", 4, 63, "tty", false, false},
        DeviceCase{"Watchdog", 10, 130, "misc", false, false}, DeviceCase{"Null", 1, 3, "mem", false, false},
        DeviceCase{"NoEntry", 188, 1, nullptr, false, false}),
    RowName());

// Every path the file calls open while it lives.
class OpenedPaths {
 public:
  OpenedPaths() : watch_([this](const char* path) { opened_.insert(path); }) {}
  bool Opened(const std::string& path) const { return opened_.contains(path); }

 private:
  std::set<std::string> opened_;
  OpenCallWatch watch_;
};

struct NotALineCase {
  const char* name;
  const char* path;
};

class NotALineTest : public PortTest, public ::testing::WithParamInterface<NotALineCase> {};

// Against this machine's own /sys. Opening is refused before the device is
// opened at all, so none of these does anything by being opened.
TEST_P(NotALineTest, IsRefusedWithoutBeingOpened) {
  const char* path = GetParam().path;
  if (!fs::exists(path)) GTEST_SKIP() << "no " << path << " here";
  const std::size_t descriptors = OpenDescriptorCount();
  std::optional<OpenedPaths> watched(std::in_place);
  const PortHandle port(OpenLikeTheProgram(path, lockFolder.Path()));
  const DWORD error = GetLastError();
  const bool opened = watched->Opened(path);
  watched.reset();
  EXPECT_FALSE(port.Valid());
  EXPECT_EQ(error, ERROR_INVALID_FUNCTION);
  EXPECT_FALSE(opened) << path << " was opened";
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, NotALineTest,
                         ::testing::Values(NotALineCase{"Null", "/dev/null"}, NotALineCase{"Zero", "/dev/zero"},
                                           NotALineCase{"Full", "/dev/full"}, NotALineCase{"Random", "/dev/random"},
                                           NotALineCase{"Ptmx", "/dev/ptmx"},
                                           NotALineCase{"ControllingTerminalAlias", "/dev/tty"},
                                           NotALineCase{"Console", "/dev/console"},
                                           NotALineCase{"VirtualConsole", "/dev/tty1"}),
                         RowName());

// The program's own name as /proc/self/stat shows it, in parentheses before
// the terminal's number: a copy of the program may be named with any text.
struct OwnNameCase {
  const char* name;
  const char* programName;  // none: as the test program is named
};

class OwnTerminalTest : public PortTest, public ::testing::WithParamInterface<OwnNameCase> {};

// Exclusive mode would be set on the user's own terminal and the byte
// written into it; from a background job, the drain would stop the program.
TEST_P(OwnTerminalTest, TheControllingTerminalIsRefusedWithoutBeingOpened) {
  const std::string result = RunInChild([&]() -> std::string {
    if (::setsid() < 0) return std::string("setsid: ") + std::strerror(errno);
    if (::ioctl(pty.SlaveFd(), TIOCSCTTY, 0) != 0) return std::string("TIOCSCTTY: ") + std::strerror(errno);
    if (GetParam().programName != nullptr && ::prctl(PR_SET_NAME, GetParam().programName) != 0) {
      return std::string("PR_SET_NAME: ") + std::strerror(errno);
    }
    std::optional<OpenedPaths> watched(std::in_place);
    const PortHandle port = Open();
    const bool opened = watched->Opened(pty.SlavePath());
    watched.reset();
    return (port.Valid() ? std::string("opened") : "refused " + std::to_string(GetLastError())) +
           (opened ? ", was opened" : "");
  });
  EXPECT_EQ(result, "refused " + std::to_string(ERROR_INVALID_FUNCTION));
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
  EXPECT_EQ(pty.ReceiveAll(), "");
}

INSTANTIATE_TEST_SUITE_P(Names, OwnTerminalTest,
                         ::testing::Values(OwnNameCase{"AsNamed", nullptr},
                                           OwnNameCase{"CopyNamedWithParentheses", "qm47 (2)"},
                                           OwnNameCase{"NameLikeTheFieldsAfterIt", "x) S 1 2 3 4"}),
                         RowName());

// The path checked is walked again by the open; a folder on it swapped in
// between leads somewhere else, which the descriptor shows.
struct SwapCase {
  const char* name;
  // Puts what the swapped-in folder's entry leads to at entry; returns a
  // descriptor to keep open meanwhile, if any.
  std::function<UniqueFd(const fs::path& entry, const Pty& other, const fs::path& elsewhere)> plant;
};

class SwappedPathTest : public PortTest, public ::testing::WithParamInterface<SwapCase> {
 protected:
  Pty other;
  posix::TemporaryFolder world{"qm47-posix"};
};

TEST_P(SwappedPathTest, BetweenTheCheckAndTheOpenIsRefusedAndNothingIsKept) {
  const fs::path checked = world.Path() / "port";
  const fs::path swappedIn = world.Path() / "swapped-in";
  fs::create_directory(checked);
  fs::create_directory(swappedIn);
  fs::create_symlink(pty.SlavePath(), checked / "line");
  const UniqueFd kept = GetParam().plant(swappedIn / "line", other, world.Path());
  const std::string path = (checked / "line").string();
  const auto before = FolderListing(world.Path() / "things");
  const std::size_t descriptors = OpenDescriptorCount();

  bool swapped = false;
  std::optional<OpenCallWatch> watch(std::in_place, [&](const char* opening) {
    if (path != opening || std::exchange(swapped, true)) return;
    fs::rename(checked, world.Path() / "checked-before");
    fs::rename(swappedIn, checked);
  });
  PortHandle port(OpenLikeTheProgram(path, lockFolder.Path()));
  const DWORD error = GetLastError();
  watch.reset();
  ASSERT_TRUE(swapped) << "the path was never opened";
  if (port.Valid()) {
    DWORD written = 0;
    static_cast<void>(WriteFile(port.Get(), "X", 1, &written, nullptr));
    port.Close();
  }
  EXPECT_EQ(port.Valid() ? 0 : error, ERROR_BAD_DEVICE);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_TRUE(FolderListing(lockFolder.Path()).empty());
  EXPECT_EQ(other.ReceiveAll(), "");
  EXPECT_EQ(FolderListing(world.Path() / "things"), before);
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedPathTest,
                         ::testing::Values(SwapCase{"ToAnotherPty",
                                                    [](const fs::path& entry, const Pty& other, const fs::path&) {
                                                      fs::create_symlink(other.SlavePath(), entry);
                                                      return UniqueFd();
                                                    }},
                                           SwapCase{"ToADeviceThatIsNoLine",
                                                    [](const fs::path& entry, const Pty&, const fs::path&) {
                                                      fs::create_symlink("/dev/null", entry);
                                                      return UniqueFd();
                                                    }},
                                           SwapCase{"ToARegularFile",
                                                    [](const fs::path& entry, const Pty&, const fs::path& elsewhere) {
                                                      fs::create_directory(elsewhere / "things");
                                                      PutFile(elsewhere / "things" / "notes", "keep\n");
                                                      fs::create_symlink(elsewhere / "things" / "notes", entry);
                                                      return UniqueFd();
                                                    }},
                                           // With a reader, opening a FIFO for writing succeeds.
                                           SwapCase{"ToAFifoWithAReader",
                                                    [](const fs::path& entry, const Pty&, const fs::path& elsewhere) {
                                                      fs::create_directory(elsewhere / "things");
                                                      const fs::path fifo = elsewhere / "fifo";
                                                      if (::mkfifo(fifo.c_str(), 0600) != 0)
                                                        throw std::runtime_error("mkfifo");
                                                      fs::create_symlink(fifo, entry);
                                                      return UniqueFd(
                                                          ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
                                                    }}),
                         RowName());

}  // namespace
}  // namespace qm47::test
