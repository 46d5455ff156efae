// A test process's own HOME and XDG folders, made before main and removed as
// the process ends, for it and every program it starts, which inherit them:
// Qt, fontconfig, the X server, a session bus and the programs under test
// write caches and settings there (~/.cache/fontconfig, ~/.config/...), and
// Qt makes its runtime folder, /tmp/runtime-<user> where XDG_RUNTIME_DIR is
// not set, and never removes it. Nothing of a test run stays in the user's
// home or in /tmp.
//
// Only the process that made them removes them: a child that forks off a
// test and ends with exit() runs this destructor too.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temporary_folder.h"

namespace qm47::test {
namespace {

class OwnHome {
 public:
  OwnHome() {
    const std::filesystem::path home = folder_->Path() / "home";
    const std::filesystem::path runtime = folder_->Path() / "runtime";  // 0700 and its user's, as Qt wants
    Set("HOME", home);
    Set("XDG_CONFIG_HOME", home / ".config");
    Set("XDG_CACHE_HOME", home / ".cache");
    Set("XDG_DATA_HOME", home / ".local/share");
    Set("XDG_STATE_HOME", home / ".local/state");
    Set("XDG_RUNTIME_DIR", runtime);
    if (::chmod(runtime.c_str(), 0700) != 0) std::abort();
  }
  OwnHome(const OwnHome&) = delete;
  OwnHome& operator=(const OwnHome&) = delete;
  ~OwnHome() {
    if (::getpid() == maker_) delete folder_;
  }

 private:
  static void Set(const char* name, const std::filesystem::path& folder) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed || ::setenv(name, folder.c_str(), 1) != 0) std::abort();
  }

  pid_t maker_ = ::getpid();
  // Held by pointer so that a child's copy stays as it is, and reachable for
  // LeakSanitizer there.
  posix::TemporaryFolder* folder_ = new posix::TemporaryFolder("qm47-test-home");
};

const OwnHome ownHome;

}  // namespace
}  // namespace qm47::test
