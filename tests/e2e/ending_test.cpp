// The ways the program ends: promptly, only when asked, and with the port
// given back however it ends: what only the Linux program shows, its locks
// given back, a window destroyed by another client, the signals, a lost
// display, beside the endings both builds share (ending_cases.h).

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "busy_moments.h"
#include "ending_cases.h"
#include "poll_until.h"
#include "private_port.h"
#include "qm47_session.h"
#include "row_name.h"
#include "thread_alarm.h"

namespace qm47::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kPollInterval{25};

struct Ending {
  const char* name;
  std::function<void(Qm47Session&)> ask;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class Ends : public testing::TestWithParam<Ending> {};

// An open port must not hold it up, and is given back.
TEST_P(Ends, WithinAFewSecondsAndWithoutAQuestion) {
  Qm47Session session;
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  GetParam().ask(session);
  EXPECT_EQ(session.Program().WaitFor(kExitTimeout), 0);
  EXPECT_EQ(session.LockFiles(), std::vector<std::string>{});
  EXPECT_FALSE(session.PortInExclusiveMode());
}

INSTANTIATE_TEST_SUITE_P(Program, Ends,
                         testing::Values(Ending{"QuitButton", ClickQuit}, Ending{"CloseBox", CloseBox},
                                         // Another client's XDestroyWindow (xdotool windowclose): a
                                         // program left running without its window would hold the
                                         // port with nothing to give it back.
                                         Ending{"WindowDestroyedByAnotherClient",
                                                [](Qm47Session& session) {
                                                  session.Screen().DestroyAsAnotherClient(session.MainWindow());
                                                }},
                                         Ending{"WindowDestroyedWithAMessageBoxUp",
                                                [](Qm47Session& session) {
                                                  session.Device().Stall();
                                                  session.Click(buSendX);
                                                  ASSERT_TRUE(session.WaitForMessageBox())
                                                      << "the stalled send must be reported first";
                                                  session.Screen().DestroyAsAnotherClient(session.MainWindow());
                                                }}),
                         RowName());

struct EndingSignal {
  const char* name;
  int number;
};

// Every signal that ends a session, at each of the moments it may come.
class EndsBySignal : public testing::TestWithParam<std::tuple<EndingSignal, BusyCase>> {};

// A logout (SIGTERM), a closed terminal (SIGHUP), Ctrl-C (SIGINT): the
// program ends as Quit does, and the next start finds the port free.
TEST_P(EndsBySignal, AsQuitDoesAndGivesThePortBack) {
  const auto& [signal, busy] = GetParam();
  Qm47Session session;
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  std::optional<Clock::time_point> writeBegan;
  if (busy.busy == Busy::InAStalledWrite) {
    session.Screen().WatchMaps();
    writeBegan = Clock::time_point::max();  // until the click sets it: no time waited out
  }
  // Halfway through the write's two seconds, once the click has long been
  // taken up.
  ASSERT_NO_FATAL_FAILURE(BeBusy(session, busy.busy, milliseconds(1000), writeBegan ? &*writeBegan : nullptr));
  ASSERT_EQ(::kill(session.Program().Pid(), signal.number), 0);
  const auto signalled = Clock::now();

  const auto exitCode = session.Program().WaitFor(kExitTimeout);
  const auto ended = Clock::now();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(session.LockFiles(), std::vector<std::string>{});
  EXPECT_FALSE(session.PortInExclusiveMode());
  if (writeBegan) {
    EXPECT_EQ(session.Screen().WindowsMapped(), std::vector<std::string>{}) << "a box shown on the way out";
    // The write's time limit was waited out: the signal did come during the
    // write, not before the click was taken up.
    EXPECT_GE(ended - *writeBegan, milliseconds(1500));
  }
  EXPECT_LT(ended - signalled, kExitTimeout);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndsBySignal,
                         testing::Combine(testing::Values(EndingSignal{"Term", SIGTERM}, EndingSignal{"Hup", SIGHUP},
                                                          EndingSignal{"Int", SIGINT}),
                                          testing::ValuesIn(kBusyMoments)),
                         RowName());

struct ErrorOutputCase {
  const char* name;
  std::vector<std::string> launcher;
};

class WithItsStandardError : public testing::TestWithParam<ErrorOutputCase> {};

// Started with standard error closed (a launcher's 2>&-), the X connection
// would take descriptor 2 and each open's line would go into it; with one
// that does not drain, the line's write would wait. Either way the window
// answers, every open and send works, and a signal still ends the program
// as Quit does.
TEST_P(WithItsStandardError, ItAnswersSendsAndEndsAsQuitDoes) {
  SessionOptions options;
  options.launcher = GetParam().launcher;
  Qm47Session session(options);
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  session.Click(buCloseConnection);
  session.Click(buOpenConnection);
  session.Click(buSendY);
  EXPECT_EQ(session.BytesReceived(), "Y");
  ASSERT_EQ(::kill(session.Program().Pid(), SIGTERM), 0);
  EXPECT_EQ(session.Program().WaitFor(kExitTimeout), 0);
  EXPECT_EQ(session.LockFiles(), std::vector<std::string>{});
  EXPECT_FALSE(session.PortInExclusiveMode());
}

INSTANTIATE_TEST_SUITE_P(Started, WithItsStandardError,
                         testing::Values(ErrorOutputCase{"StandardErrorClosed", {"sh", "-c", "exec \"$@\" 2>&-", "sh"}},
                                         ErrorOutputCase{"OnAFullPipeNobodyReads", {QM47_STALLED_STDERR, "pipe"}},
                                         ErrorOutputCase{"OnATerminalStoppedByXoff",
                                                         {QM47_STALLED_STDERR, "terminal"}}),
                         RowName());

// Any other signal whose default would end the program, and that it may
// catch, ends it as Quit does too: Ctrl-\\ (SIGQUIT), a stray kill -USR1, a
// timer's SIGALRM, a UPS's SIGPWR, a real-time signal. Left to their
// default, they would leave the lock file and exclusive mode behind.
class EndsByAnyOtherSignal : public testing::TestWithParam<EndingSignal> {};

TEST_P(EndsByAnyOtherSignal, AsQuitDoesAndGivesThePortBack) {
  Qm47Session session;
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  ASSERT_EQ(::kill(session.Program().Pid(), GetParam().number), 0);
  EXPECT_EQ(session.Program().WaitFor(kExitTimeout), 0);
  EXPECT_EQ(session.LockFiles(), std::vector<std::string>{});
  EXPECT_FALSE(session.PortInExclusiveMode());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndsByAnyOtherSignal,
                         testing::Values(EndingSignal{"Quit", SIGQUIT}, EndingSignal{"Usr1", SIGUSR1},
                                         EndingSignal{"Usr2", SIGUSR2}, EndingSignal{"Alrm", SIGALRM},
                                         EndingSignal{"Pwr", SIGPWR}, EndingSignal{"Vtalrm", SIGVTALRM},
                                         EndingSignal{"Xcpu", SIGXCPU}, EndingSignal{"RtMin", SIGRTMIN},
                                         EndingSignal{"RtMax", SIGRTMAX}),
                         RowName());

// A crash still ends the program at once, by its signal, but the lock file
// and exclusive mode go with it.
class CrashesBySignal : public testing::TestWithParam<EndingSignal> {};

TEST_P(CrashesBySignal, AtOnceAndGivesThePortBack) {
  SessionOptions options;
  options.launcher = {"sh", "-c", "ulimit -c 0 && exec \"$@\"", "sh"};  // no core file left about
  Qm47Session session(options);
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  ASSERT_EQ(::kill(session.Program().Pid(), GetParam().number), 0);
  EXPECT_EQ(session.Program().WaitFor(kExitTimeout), 128 + GetParam().number);
  EXPECT_EQ(session.LockFiles(), std::vector<std::string>{});
  EXPECT_FALSE(session.PortInExclusiveMode());
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashesBySignal,
                         testing::Values(EndingSignal{"Segv", SIGSEGV}, EndingSignal{"Abrt", SIGABRT},
                                         EndingSignal{"Bus", SIGBUS}),
                         RowName());

// Started under nohup, the program keeps the hang-up ignored that it was
// given: a hang-up leaves it running with the port, and Quit still ends it.
TEST(UnderNohup, AHangUpLeavesItRunningWithThePort) {
  SessionOptions options;
  options.launcher = {"nohup"};
  Qm47Session session(options);
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  ASSERT_EQ(::kill(session.Program().Pid(), SIGHUP), 0);

  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_TRUE(session.Program().Running()) << "ended by a hang-up it was started to ignore";
  session.Click(buSendY);
  EXPECT_EQ(session.BytesReceived(), "Y");
  EXPECT_EQ(session.Quit(), 0);
  EXPECT_EQ(session.LockFiles(), std::vector<std::string>{});
}

// A logout's TERM gives the port back even when whoever started the program
// had it ignored (a launcher that ignores it for its children, as nohup does
// with hang-ups).
TEST(StartedWithTermIgnored, ATermStillEndsItAndGivesThePortBack) {
  SessionOptions options;
  options.launcher = {"env", "--ignore-signal=TERM"};
  Qm47Session session(options);
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  ASSERT_EQ(::kill(session.Program().Pid(), SIGTERM), 0);
  EXPECT_EQ(session.Program().WaitFor(kExitTimeout), 0);
  EXPECT_EQ(session.LockFiles(), std::vector<std::string>{});
  EXPECT_FALSE(session.PortInExclusiveMode());
}

// The signal with which the file calls end a wait on a stalled line ends
// nothing else, whenever it comes: here with the port open and before any
// write has been made.
TEST(WaitSignal, BeforeAnyWriteEndsNothingAndTheNextSendGoesOut) {
  Qm47Session session;
  session.Click(buOpenConnection);
  ASSERT_TRUE(posix::PollUntil(kExitTimeout, kPollInterval, [&] { return session.LockFiles().size() == 1; }))
      << "the port was not opened";
  ASSERT_EQ(::kill(session.Program().Pid(), qm47::winfile::posix::ThreadAlarm::Signal()), 0);
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(session.Program().Running()) << "ended by the signal, with its lock file left";
  session.Click(buSendX);
  EXPECT_EQ(session.BytesReceived(), "X");
  EXPECT_EQ(session.Quit(), 0);
  EXPECT_EQ(session.LockFiles(), std::vector<std::string>{});
}

// How the display goes.
enum class Loss {
  // The X server dies: the program's reads see the end and its writes fail
  // at once, and which of its threads meets that first is a race.
  ServerDies,
  // Its writes fail first while its reads wait; then the program is made to
  // draw, so that a write of its own meets the dead display before it can
  // know; only then do its reads see the end.
  WritesFailFirst,
  // The server destroys the main window while it still answers, then ends:
  // XWayland when its compositor goes, whose window manager's frames go
  // first and take our window with them, a few milliseconds before the end.
  WindowDestroyedFirst,
};

struct DisplayLossCase {
  const char* name;
  Busy busy;
  Loss loss;
};

void PrintTo(const DisplayLossCase& row, std::ostream* out) { *out << row.name; }

class EndsWithItsDisplay : public testing::TestWithParam<DisplayLossCase> {};

// The display goes away: the program fails, but does not crash, and gives
// the port back.
TEST_P(EndsWithItsDisplay, FailingWithoutACrashAndGivesThePortBack) {
  const DisplayLossCase& row = GetParam();
  SessionOptions options;
  if (row.loss != Loss::ServerDies) options.displayPath = DisplayPath::Relayed;
  Qm47Session session(options);
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  // A quarter of the way into the write's two seconds: the box that will
  // report it is not up yet.
  ASSERT_NO_FATAL_FAILURE(BeBusy(session, row.busy, milliseconds(500)));
  std::optional<desktop::XWindow> box;
  if (row.busy == Busy::MessageBoxUp) {
    box = session.WaitForMessageBox();
    ASSERT_TRUE(box) << "the box that reported the stalled send is gone before the display goes";
  }
  switch (row.loss) {
    case Loss::ServerDies:
      session.KillDisplay();
      break;
    case Loss::WritesFailFirst:
      session.RefuseDisplayWrites();
      // Drawn, and so written to the display: a button pressed, the box going.
      if (box) {
        session.Screen().PressKey(*box, "Return");
      } else {
        session.Click(buSendX);
      }
      // Its reads have seen nothing yet, so that write is what it has to
      // survive: it has ended, or it has given the port back on its way out
      // and waits there for Qt's reader thread to see the end.
      ASSERT_TRUE(posix::PollUntil(kExitTimeout, kPollInterval, [&] {
        return !session.Program().Running() || session.LockFiles().empty();
      })) << "the program did not notice that its display could no longer be written to";
      session.HangUpDisplay();
      break;
    case Loss::WindowDestroyedFirst:
      session.TellMainWindowDestroyed();
      // Long enough for a close taken from the event alone to end the
      // program first (under weston it did, within 7 ms).
      std::this_thread::sleep_for(milliseconds(100));
      session.HangUpDisplay();
      break;
  }

  const auto exitCode = session.Program().WaitFor(kExitTimeout);
  ASSERT_TRUE(exitCode) << "the program must end with its display";
  EXPECT_EQ(*exitCode, 1) << (*exitCode > 128 ? "ended by signal " + std::to_string(*exitCode - 128) : "");
  EXPECT_EQ(session.LockFiles(), std::vector<std::string>{});
  EXPECT_FALSE(session.PortInExclusiveMode());
}

INSTANTIATE_TEST_SUITE_P(
    Display, EndsWithItsDisplay,
    testing::Values(DisplayLossCase{"WithNoMessageBox", Busy::Idle, Loss::ServerDies},
                    DisplayLossCase{"WithAMessageBoxUp", Busy::MessageBoxUp, Loss::ServerDies},
                    DisplayLossCase{"InAStalledWrite", Busy::InAStalledWrite, Loss::ServerDies},
                    DisplayLossCase{"WritesFailFirstWithNoMessageBox", Busy::Idle, Loss::WritesFailFirst},
                    DisplayLossCase{"WritesFailFirstWithAMessageBoxUp", Busy::MessageBoxUp, Loss::WritesFailFirst},
                    DisplayLossCase{"WindowDestroyedFirstWithNoMessageBox", Busy::Idle, Loss::WindowDestroyedFirst},
                    DisplayLossCase{"WindowDestroyedFirstWithAMessageBoxUp", Busy::MessageBoxUp,
                                    Loss::WindowDestroyedFirst}),
    RowName());

TEST(Start, WithoutDisplayFailsWithOneLineOnStderr) {
  desktop::ProcessOptions options;
  options.environment = {{"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"QT_QPA_PLATFORM", std::nullopt},
                         {"XDG_SESSION_TYPE", std::nullopt}};
  options.captureErrorOutput = true;
  const device::Pty device;
  desktop::Process program(WithPrivatePort(device.SlavePath(), {QM47_PROGRAM}), options);

  const auto exitCode = program.WaitFor(kExitTimeout);
  ASSERT_TRUE(exitCode) << "with no display the program must end, not wait";
  EXPECT_NE(*exitCode, 0);
  const std::string errors = program.ErrorOutput();
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line, ending the output:\n" << errors;
}

}  // namespace
}  // namespace qm47::test
