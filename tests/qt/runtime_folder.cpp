// Qt makes its runtime folder, /tmp/runtime-<user> where XDG_RUNTIME_DIR is
// not set, as the application starts, and never removes it. Each test
// process gives it a folder of its own instead, made before main and removed
// as the process ends; the programs a test starts inherit it.

#include <cstdlib>

#include "temporary_folder.h"

namespace qm47::test {
namespace {

class RuntimeFolder {
 public:
  RuntimeFolder() {
    if (setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1) != 0) std::abort();
  }

 private:
  posix::TemporaryFolder folder_{"qm47_qt_runtime"};  // 0700 and its user's, as Qt wants
};

const RuntimeFolder runtimeFolder;

}  // namespace
}  // namespace qm47::test
