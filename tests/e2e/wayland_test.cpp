// The Linux program natively on a Wayland desktop (headless sway): every
// case the desktops share (sending, the keyboard, ending; the compositor,
// not the program, places the window there), and what only Wayland has: the
// compositor that goes, at each moment it may, gives the port back.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "busy_moments.h"
#include "qm47_session.h"
#include "qm47_wayland_session.h"
#include "row_name.h"
#include "shared_cases.h"

namespace qm47::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

QM47_INSTANTIATE_CASES_OF_EVERY_DESKTOP(Wayland, kQm47OnWayland);

struct CompositorEnd {
  const char* name;
  int signal;
};

class CompositorGoes : public testing::TestWithParam<std::tuple<CompositorEnd, BusyCase>> {};

// Qt's Wayland client ends the program from whichever of its threads meets
// the broken connection first: it fails, gives the port back (no lock file,
// exclusive mode off) and does not wait on a stalled line beyond its write.
TEST_P(CompositorGoes, TheProgramFailsAndGivesThePortBack) {
  const auto& [end, busy] = GetParam();
  Qm47WaylandSession session;
  ASSERT_NO_FATAL_FAILURE(OpenThePort(session));
  // A quarter of the way into the write's two seconds.
  ASSERT_NO_FATAL_FAILURE(BeBusy(session, busy.busy, milliseconds(500)));
  const auto killed = Clock::now();
  session.KillCompositor(end.signal);

  const auto exitCode = session.WaitForExit();
  ASSERT_TRUE(exitCode) << "the program must end with its compositor";
  EXPECT_EQ(*exitCode, 1) << (*exitCode > 128 ? "ended by signal " + std::to_string(*exitCode - 128) : "");
  EXPECT_LT(Clock::now() - killed, kExitTimeout);
  EXPECT_EQ(session.LockFiles(), std::vector<std::string>{});
  EXPECT_FALSE(session.PortInExclusiveMode());
  if (busy.busy != Busy::Idle) {
    session.Device().Release();
    EXPECT_EQ(session.BytesReceived(), "") << "the stalled send went out after all";
  }
}

// A click on the window a box blocks gives that window the keyboard on a
// Wayland desktop: the box still takes Return, and the window still nothing.
TEST(WaylandMessageBox, TakesReturnAfterAClickOnItsWindow) {
  Qm47WaylandSession session(device::Pty::Slave::Locked);
  session.Click(buOpenConnection);
  ASSERT_TRUE(session.MessageBoxUp(kWindowTimeout)) << "the failed open must be reported";
  ASSERT_TRUE(session.Desktop().WaitUntilFocused(kMessageBoxTitle, kWindowTimeout));

  session.Click(buOpenConnection);
  ASSERT_TRUE(session.Desktop().WaitUntilFocused(kMainWindowTitle, kWindowTimeout))
      << "the compositor no longer gives the clicked window the keyboard: the case shows nothing";
  session.Desktop().PressKey("Return");

  EXPECT_TRUE(session.Desktop().WaitUntilNoWindow(kMessageBoxTitle, kWindowTimeout)) << "Return did not reach the box";
  EXPECT_FALSE(session.MessageBoxUp(kQuietPeriod)) << "the blocked click or the Return tried to open the port again";
  EXPECT_EQ(session.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Wayland, CompositorGoes,
                         testing::Combine(testing::Values(CompositorEnd{"Term", SIGTERM},
                                                          CompositorEnd{"Kill", SIGKILL}),
                                          testing::ValuesIn(kBusyMoments)),
                         RowName());

}  // namespace
}  // namespace qm47::test
