// The ways the program ends: promptly, only when asked, and with the port
// given back however it ends.

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "qm47_session.h"

namespace qm47::e2e {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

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

// The port open and proven so: a byte went through, and both of the locks
// that would outlive the program are in place.
void OpenThePort(Qm47Session& session) {
  session.click(buOpenConnection);
  session.click(buSendX);
  ASSERT_EQ(session.bytesReceived(), "X");
  ASSERT_EQ(session.lockFiles().size(), 1u) << "the lock file must be there to be seen going";
  ASSERT_TRUE(session.portInExclusiveMode());
}

// What the program was doing when the end came.
enum class Busy {
  Idle,             // the port open, nothing on the screen but the window
  MessageBoxUp,     // "Unable to send" waiting to be dismissed
  InAStalledWrite,  // a click waiting out its write's time limit
};

struct SignalCase {
  const char* name;
  int signal;
  Busy busy;
};

void PrintTo(const SignalCase& row, std::ostream* out) { *out << row.name; }

class EndsBySignal : public testing::TestWithParam<SignalCase> {};

// A logout (SIGTERM), a closed terminal (SIGHUP), Ctrl-C (SIGINT): the
// program ends as Quit does, and the next start finds the port free.
TEST_P(EndsBySignal, AsQuitDoesAndGivesThePortBack) {
  const SignalCase& row = GetParam();
  Qm47Session session;
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  std::optional<Clock::time_point> writeBegan;
  switch (row.busy) {
    case Busy::Idle:
      break;
    case Busy::MessageBoxUp:
      session.device().stall();
      session.click(buSendX);
      ASSERT_TRUE(session.messageBox()) << "the stalled send must be reported before the signal";
      break;
    case Busy::InAStalledWrite:
      session.device().stall();
      session.screen().watchMappedWindows();
      session.click(buSendX);
      writeBegan = Clock::now();
      // Halfway through the write's two seconds, once the click has long
      // been taken up.
      std::this_thread::sleep_for(milliseconds(1000));
      break;
  }
  ASSERT_EQ(::kill(session.program().pid(), row.signal), 0);
  const auto signalled = Clock::now();

  const auto exitCode = session.program().waitFor(kExitTimeout);
  const auto ended = Clock::now();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(session.lockFiles(), std::vector<std::string>{});
  EXPECT_FALSE(session.portInExclusiveMode());
  if (writeBegan) {
    EXPECT_EQ(session.screen().windowsMapped(), std::vector<std::string>{}) << "a box shown on the way out";
    // The write's time limit was waited out: the signal did come during the
    // write, not before the click was taken up.
    EXPECT_GE(ended - *writeBegan, milliseconds(1500));
  }
  EXPECT_LT(ended - signalled, kExitTimeout);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndsBySignal,
    testing::Values(SignalCase{"TermIdle", SIGTERM, Busy::Idle},
                    SignalCase{"HupIdle", SIGHUP, Busy::Idle},
                    SignalCase{"IntIdle", SIGINT, Busy::Idle},
                    SignalCase{"TermWithAMessageBoxUp", SIGTERM, Busy::MessageBoxUp},
                    SignalCase{"HupWithAMessageBoxUp", SIGHUP, Busy::MessageBoxUp},
                    SignalCase{"IntWithAMessageBoxUp", SIGINT, Busy::MessageBoxUp},
                    SignalCase{"TermInAStalledWrite", SIGTERM, Busy::InAStalledWrite},
                    SignalCase{"HupInAStalledWrite", SIGHUP, Busy::InAStalledWrite},
                    SignalCase{"IntInAStalledWrite", SIGINT, Busy::InAStalledWrite}),
    [](const testing::TestParamInfo<SignalCase>& row) { return std::string(row.param.name); });

struct DisplayLossCase {
  const char* name;
  bool messageBoxUp;
};

void PrintTo(const DisplayLossCase& row, std::ostream* out) { *out << row.name; }

class EndsWithItsDisplay : public testing::TestWithParam<DisplayLossCase> {};

// The X server dies: the program fails, but does not crash, and gives the
// port back.
TEST_P(EndsWithItsDisplay, FailingWithoutACrashAndGivesThePortBack) {
  Qm47Session session;
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  if (GetParam().messageBoxUp) {
    session.device().stall();
    session.click(buSendX);
    ASSERT_TRUE(session.messageBox()) << "the stalled send must be reported before the display goes";
  }
  session.killDisplay();

  const auto exitCode = session.program().waitFor(kExitTimeout);
  ASSERT_TRUE(exitCode) << "the program must end with its display";
  EXPECT_EQ(*exitCode, 1) << (*exitCode > 128 ? "ended by signal " + std::to_string(*exitCode - 128) : "");
  EXPECT_EQ(session.lockFiles(), std::vector<std::string>{});
  EXPECT_FALSE(session.portInExclusiveMode());
}

INSTANTIATE_TEST_SUITE_P(Display, EndsWithItsDisplay,
                         testing::Values(DisplayLossCase{"WithNoMessageBox", false},
                                         DisplayLossCase{"WithAMessageBoxUp", true}),
                         [](const testing::TestParamInfo<DisplayLossCase>& row) { return std::string(row.param.name); });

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
