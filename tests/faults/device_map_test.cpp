// The cases' private port: a device map of the user's would send COM1
// elsewhere, so none is visible in there.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "fault_test.h"
#include "private_case.h"

namespace qm47::test {
namespace {

using PrivatePortTest = FaultTest;

TEST_F(PrivatePortTest, HidesTheUsersDeviceMap) {
  char pattern[] = "/tmp/qm47-faults-config-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path config = pattern;
  const std::filesystem::path map = config / "qm47" / "dosdevices";
  std::filesystem::create_directories(map);
  std::filesystem::create_symlink("/dev/null", map / "com1");

  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  RunWithPrivatePort(LockFolder::Private, [&](PrivatePort&) {
    EXPECT_FALSE(std::filesystem::is_symlink(map / "com1")) << "the map is visible to the case";
  });
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(map / "com1")) << "the user's map itself must stay as it was";
  std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace qm47::test
