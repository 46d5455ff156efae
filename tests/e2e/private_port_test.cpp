// The private port the end-to-end tests run the program with, and the fault
// cases theirs (both through EnterPrivatePortNamespace): a device map of the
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
  const std::filesystem::path map = config.Path() / "qm47" / "dosdevices";
  std::filesystem::create_directories(map);
  const device::Pty elsewhere;
  std::filesystem::create_symlink(elsewhere.SlavePath(), map / "com1");
  const device::Pty port;

  desktop::ProcessOptions options;
  options.environment = {{"XDG_CONFIG_HOME", config.Path().string()}};
  options.captureErrorOutput = true;
  desktop::Process listing(
      WithPrivatePort(port.SlavePath(), {"sh", "-c", "ls -A \"$XDG_CONFIG_HOME/qm47/dosdevices\" >&2"}), options);
  const auto exitCode = listing.WaitFor(std::chrono::seconds(10));
  EXPECT_EQ(exitCode, 0) << listing.ErrorOutput();
  EXPECT_EQ(listing.ErrorOutput(), "") << "the map is visible in the private port";
  EXPECT_TRUE(std::filesystem::is_symlink(map / "com1")) << "the user's map itself must stay as it was";
}

}  // namespace
}  // namespace qm47::test
