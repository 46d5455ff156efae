#include "ending_cases.h"

namespace qm47::test {
namespace {

TEST_P(EndsWhenAsked, ProgramEndsWithoutQuestion) {
  const auto& [program, row] = GetParam();
  const auto session = program.start(desktop::kDefaultScreen);
  if (row.connected) {
    session->Click(buOpenConnection);
    session->Click(buSendX);
    ASSERT_EQ(session->BytesReceived(), "X") << "the port must be open before ending";
  }
  row.ask(*session);
  EXPECT_EQ(session->WaitForExit(), 0) << "the program still runs after " << row.name;
}

}  // namespace
}  // namespace qm47::test
