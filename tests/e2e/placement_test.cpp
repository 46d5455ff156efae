// The placement cases of both builds, run over the Linux program.

#include <gtest/gtest.h>

#include "placement_cases.h"
#include "qm47_session.h"
#include "row_name.h"

namespace qm47::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Linux, MainWindowOn,
                         testing::Combine(testing::Values(kQm47Program), testing::ValuesIn(kScreens)), RowName());

}  // namespace
}  // namespace qm47::test
