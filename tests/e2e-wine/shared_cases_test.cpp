// The cases both builds share, run over QM47.exe with a pty for its COM1
// mapped by Wine; what only Wine shows is in the files beside.

#include "shared_cases.h"
#include "qm47_wine_session.h"

namespace qm47::test {
namespace {

QM47_INSTANTIATE_SHARED_CASES(Wine, kQm47Exe);

}  // namespace
}  // namespace qm47::test
