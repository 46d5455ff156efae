// The keyboard cases of both builds, run over QM47.exe, as the X server
// delivers the keys to Wine.

#include <gtest/gtest.h>

#include "keyboard_cases.h"
#include "qm47_wine_session.h"
#include "row_name.h"

namespace qm47::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Wine, Keyboard, testing::Values(kQm47Exe), RowName());
INSTANTIATE_TEST_SUITE_P(Wine, KeyAtStart, testing::Combine(testing::Values(kQm47Exe), testing::ValuesIn(kPressingKeys)),
                         RowName());

}  // namespace
}  // namespace qm47::test
