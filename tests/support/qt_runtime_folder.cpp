// Qt makes its runtime folder, /tmp/runtime-<user> where XDG_RUNTIME_DIR is
// not set, as an application starts, and never removes it. A test process
// that starts Qt, in itself or in the programs it starts, which inherit it,
// gives it a folder of its own instead, made before main and removed as the
// process ends.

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
