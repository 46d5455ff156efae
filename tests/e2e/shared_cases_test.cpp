// The cases both builds share, run over the Linux program; what only it shows
// is in the files of each scenario beside (sending_test.cpp, ending_test.cpp).

#include "shared_cases.h"
#include "qm47_session.h"

namespace qm47::test {
namespace {

QM47_INSTANTIATE_SHARED_CASES(Linux, kQm47Program);

}  // namespace
}  // namespace qm47::test
