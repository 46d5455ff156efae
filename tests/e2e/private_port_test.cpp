// The private port the end-to-end tests run the program with, and the fault
// cases theirs (both through enterPrivatePortNamespace): a device map of the
// user's would send COM1 elsewhere, so none is visible in there.

#include <gtest/gtest.h>

#include <filesystem>

#include "private_port.h"
#include "process.h"
#include "pty.h"
#include "temporary_folder.h"

namespace qm47::test {
namespace {

TEST(PrivatePort, HidesTheUsersDeviceMap) {
  const posix::TemporaryFolder config("qm47-e2e-config");
  const std::filesystem::path map = config.path() / "qm47" / "dosdevices";
  std::filesystem::create_directories(map);
  const device::Pty elsewhere;
  std::filesystem::create_symlink(elsewhere.slavePath(), map / "com1");
  const device::Pty port;

  desktop::ProcessOptions options;
  options.environment = {{"XDG_CONFIG_HOME", config.path().string()}};
  options.captureErrorOutput = true;
  desktop::Process listing(
      withPrivatePort(port.slavePath(), {"sh", "-c", "ls -A \"$XDG_CONFIG_HOME/qm47/dosdevices\" >&2"}), options);
  const auto exitCode = listing.waitFor(std::chrono::seconds(10));
  EXPECT_EQ(exitCode, 0) << listing.errorOutput();
  EXPECT_EQ(listing.errorOutput(), "") << "the map is visible in the private port";
  EXPECT_TRUE(std::filesystem::is_symlink(map / "com1")) << "the user's map itself must stay as it was";
}

}  // namespace
}  // namespace qm47::test
