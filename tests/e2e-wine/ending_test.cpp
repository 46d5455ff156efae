// The ending cases of both builds, run over QM47.exe.

#include <gtest/gtest.h>

#include "ending_cases.h"
#include "qm47_wine_session.h"
#include "row_name.h"

namespace qm47::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Wine, EndsWhenAsked,
                         testing::Combine(testing::Values(kQm47Exe), testing::ValuesIn(kAsksToEnd)), RowName());

}  // namespace
}  // namespace qm47::test
