// The ways the program ends: promptly, and only when asked.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "qm47_session.h"

namespace qm47::e2e {
namespace {

struct Ending {
  const char* name;
  std::function<void(Qm47Session&)> ask;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class Ends : public testing::TestWithParam<Ending> {};

TEST_P(Ends, WithinAFewSecondsAndWithoutAQuestion) {
  Qm47Session session;
  session.click(buOpenConnection);  // an open port must not hold it up
  GetParam().ask(session);
  EXPECT_EQ(session.program().waitFor(kExitTimeout), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Program, Ends,
    testing::Values(Ending{"QuitButton", [](Qm47Session& session) { session.click(buQuit); }},
                    Ending{"CloseBox",
                           [](Qm47Session& session) { session.screen().requestClose(session.mainWindow()); }}),
    [](const testing::TestParamInfo<Ending>& row) { return std::string(row.param.name); });

TEST(Start, WithoutDisplayFailsWithOneLineOnStderr) {
  ProcessOptions options;
  options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};
  options.captureErrorOutput = true;
  const device::Pty device;
  Process program(withPrivatePort(device.slavePath(), {QM47_PROGRAM}), options);

  const auto exitCode = program.waitFor(kExitTimeout);
  ASSERT_TRUE(exitCode) << "with no display the program must end, not wait";
  EXPECT_NE(*exitCode, 0);
  const std::string errors = program.errorOutput();
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line, ending the output:\n" << errors;
}

}  // namespace
}  // namespace qm47::e2e
