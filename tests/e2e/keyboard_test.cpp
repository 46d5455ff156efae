// The keyboard cases of both builds, run over the Linux program.

#include <gtest/gtest.h>

#include "keyboard_cases.h"
#include "qm47_session.h"
#include "row_name.h"

namespace qm47::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Linux, Keyboard, testing::Values(kQm47Program), RowName());
INSTANTIATE_TEST_SUITE_P(Linux, KeyAtStart, testing::Combine(testing::Values(kQm47Program), testing::ValuesIn(kPressingKeys)),
                         RowName());

}  // namespace
}  // namespace qm47::test
