// Which names are which port, and the lock file each device gets.

#include <gtest/gtest.h>
#include <winfile.h>

#include <optional>
#include <string>

#include "port_fixture.h"
#include "port_name.h"
#include "uucp_lock_file.h"

using winfile_posix::PortNumberForName;
using winfile_posix::UucpLockFile;

namespace {

struct PortNameCase {
  const char* name;
  std::optional<int> port;
};

class PortNameTest : public ::testing::TestWithParam<PortNameCase> {};

TEST_P(PortNameTest, IsItsPortOrNone) {
  const auto& [name, port] = GetParam();
  const auto number = PortNumberForName(name);
  ASSERT_EQ(number, port) << name;
  if (number) return;  // opening it would touch this machine's real port

  // CreateFileA goes by the same mapping and opens nothing for these.
  const HANDLE handle = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PortNameTest,
    ::testing::Values(PortNameCase{"COM1", 1}, PortNameCase{"COM2", 2},
                      PortNameCase{"COM9", 9},
                      // Windows takes device names in any case.
                      PortNameCase{"com1", 1}, PortNameCase{"Com5", 5},
                      PortNameCase{"cOM3", 3},
                      // The DOS form and the device namespace.
                      PortNameCase{"COM1:", 1}, PortNameCase{"\\\\.\\COM1", 1},
                      PortNameCase{"\\\\.\\com9", 9},
                      // No port of ours.
                      PortNameCase{"COM0", std::nullopt}, PortNameCase{"COM10", std::nullopt},
                      PortNameCase{"\\\\.\\COM10", std::nullopt}, PortNameCase{"COM01", std::nullopt},
                      PortNameCase{"COM", std::nullopt}, PortNameCase{"", std::nullopt},
                      PortNameCase{"COMA", std::nullopt}, PortNameCase{"COM1::", std::nullopt},
                      PortNameCase{"\\\\.\\COM1:", std::nullopt}, PortNameCase{"\\\\?\\COM1", std::nullopt},
                      PortNameCase{" COM1", std::nullopt}, PortNameCase{"COM1 ", std::nullopt},
                      PortNameCase{"COM1/", std::nullopt}, PortNameCase{"LPT1", std::nullopt},
                      PortNameCase{"CON", std::nullopt}, PortNameCase{"/dev/ttyS0", std::nullopt},
                      PortNameCase{"ttyS0", std::nullopt}));

TEST(CreateFileATest, NoNameIsAnInvalidArgument) {
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

struct LockFileNameCase {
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
                         ::testing::Values(LockFileNameCase{"/dev/ttyS0", "LCK..ttyS0"},
                                           LockFileNameCase{"/dev/ttyUSB1", "LCK..ttyUSB1"},
                                           LockFileNameCase{"/dev/pts/3", "LCK..pts_3"},
                                           LockFileNameCase{"/dev/serial/by-id/usb-FTDI", "LCK..serial_by-id_usb-FTDI"}));

}  // namespace
