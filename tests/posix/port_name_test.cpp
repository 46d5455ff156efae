// Which names are which port, and the lock file each device gets.

#include <gtest/gtest.h>
#include <winfile.h>

#include <optional>
#include <string>

#include "port_fixture.h"
#include "port_name.h"
#include "row_name.h"
#include "uucp_lock_file.h"

namespace qm47::test {

using qm47::winfile::posix::PortForName;
using qm47::winfile::posix::UucpLockFile;

namespace {

struct PortNameCase {
  const char* row;   // in test output, where most of the names' own characters may not stand
  const char* name;  // as the program would pass it
  std::optional<int> port;
};

class PortNameTest : public ::testing::TestWithParam<PortNameCase> {};

TEST_P(PortNameTest, IsItsPortOrNone) {
  const char* name = GetParam().name;
  const auto port = PortForName(name);
  const std::optional<int> number = port ? std::optional(port->number) : std::nullopt;
  ASSERT_EQ(number, GetParam().port) << name;
  if (port) {
    // Named alike from here on, whichever way the program spelt it: the
    // report's name and the device map's link.
    EXPECT_EQ(port->name, "COM" + std::to_string(*number)) << name;
    EXPECT_EQ(port->entryName, "com" + std::to_string(*number)) << name;
    return;  // opening it would touch this machine's real port
  }

  // CreateFileA goes by the same mapping and opens nothing for these.
  const HANDLE handle = OpenLikeTheProgram(name);
  EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PortNameTest,
    ::testing::Values(PortNameCase{"COM1", "COM1", 1}, PortNameCase{"COM2", "COM2", 2}, PortNameCase{"COM9", "COM9", 9},
                      // Windows takes device names in any case.
                      PortNameCase{"LowerCase", "com1", 1}, PortNameCase{"MixedCase", "Com5", 5},
                      PortNameCase{"InvertedCase", "cOM3", 3},
                      // The DOS form and the device namespace.
                      PortNameCase{"DosForm", "COM1:", 1}, PortNameCase{"DeviceNamespace", "\\\\.\\COM1", 1},
                      PortNameCase{"DeviceNamespaceLowerCase", "\\\\.\\com9", 9},
                      // No port of ours.
                      PortNameCase{"COM0", "COM0", std::nullopt}, PortNameCase{"COM10", "COM10", std::nullopt},
                      PortNameCase{"DeviceNamespaceCOM10", "\\\\.\\COM10", std::nullopt},
                      PortNameCase{"LeadingZero", "COM01", std::nullopt}, PortNameCase{"NoNumber", "COM", std::nullopt},
                      PortNameCase{"Empty", "", std::nullopt}, PortNameCase{"LetterForNumber", "COMA", std::nullopt},
                      PortNameCase{"TwoColons", "COM1::", std::nullopt},
                      PortNameCase{"DeviceNamespaceWithColon", "\\\\.\\COM1:", std::nullopt},
                      PortNameCase{"Win32FileNamespace", "\\\\?\\COM1", std::nullopt},
                      PortNameCase{"LeadingSpace", " COM1", std::nullopt},
                      PortNameCase{"TrailingSpace", "COM1 ", std::nullopt},
                      PortNameCase{"TrailingSlash", "COM1/", std::nullopt}, PortNameCase{"LPT1", "LPT1", std::nullopt},
                      PortNameCase{"CON", "CON", std::nullopt}, PortNameCase{"DevicePath", "/dev/ttyS0", std::nullopt},
                      PortNameCase{"DeviceName", "ttyS0", std::nullopt}),
    [](const auto& row) { return std::string(row.param.row); });

TEST(CreateFileATest, NoNameIsAnInvalidArgument) {
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

struct LockFileNameCase {
  const char* name;
  const char* device;
  const char* lockFile;
};

void PrintTo(const LockFileNameCase& row, std::ostream* out) { *out << row.device; }

class LockFileNameTest : public ::testing::TestWithParam<LockFileNameCase> {};

// The names minicom and other UUCP-lock programs look for.
TEST_P(LockFileNameTest, IsTheDeviceNameUnderDevWithSlashesAsUnderscores) {
  EXPECT_EQ(UucpLockFile::FileNameFor(GetParam().device), GetParam().lockFile);
}

INSTANTIATE_TEST_SUITE_P(Devices, LockFileNameTest,
                         ::testing::Values(LockFileNameCase{"Uart", "/dev/ttyS0", "LCK..ttyS0"},
                                           LockFileNameCase{"UsbAdapter", "/dev/ttyUSB1", "LCK..ttyUSB1"},
                                           LockFileNameCase{"PtyInAFolder", "/dev/pts/3", "LCK..pts_3"},
                                           LockFileNameCase{"LinkTwoFoldersDown", "/dev/serial/by-id/usb-FTDI",
                                                            "LCK..serial_by-id_usb-FTDI"}),
                         RowName());

}  // namespace
}  // namespace qm47::test
