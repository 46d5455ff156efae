// The placement cases of both builds, run over QM47.exe: Wine draws no
// frame here, so X shows only the client area, and Windows has the outer
// rectangle.

#include <gtest/gtest.h>

#include "placement_cases.h"
#include "qm47_wine_session.h"
#include "row_name.h"

namespace qm47::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Wine, MainWindowOn, testing::Combine(testing::Values(kQm47Exe), testing::ValuesIn(kScreens)),
                         RowName());

}  // namespace
}  // namespace qm47::test
