// Opening and closing COM1 as the device and its other users see it.

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "poll_until.h"
#include "qm47_session.h"

namespace qm47::test {
namespace {

// picocom takes its own flock on the port, so it opens only a port nobody
// holds; --exit leaves as soon as it has the port set up.
const std::vector<std::string> kPicocomOpensPort = {"picocom", "--quiet", "--exit", "/dev/ttyS0"};

// A click is handled when the program gets to it, some time after the test
// made it: ask again until the port is free, up to a bound that only shows
// the program did not keep it.
bool PortFreedWithin(Qm47Session& session, std::chrono::milliseconds bound) {
  return posix::PollUntil(bound, std::chrono::milliseconds(100),
                          [&] { return session.RunBeside(kPicocomOpensPort) == 0; });
}

TEST(Port, OpenWithNoDeviceShowsMessageAndChangesNothing) {
  Qm47Session session(device::Pty::Slave::Locked);
  session.Click(buOpenConnection);
  auto message = session.WaitForMessageBox();
  ASSERT_TRUE(message) << "a failed open must be reported";
  // On the centre of the screen, which is also where a display without a
  // window manager leaves it.
  const auto place = session.Screen().Geometry(*message);
  ASSERT_TRUE(place);
  EXPECT_NEAR(place->x + place->width / 2, desktop::kDefaultScreen.width / 2, 2);
  EXPECT_NEAR(place->y + place->height / 2, desktop::kDefaultScreen.height / 2, 2);
  // Tied to the main window, so that a window manager keeps it above.
  EXPECT_EQ(session.Screen().TransientFor(*message), session.MainWindow());
  // Modal: the main window takes no click while the box is up, so this one
  // must not open a second box behind the first.
  session.Click(buOpenConnection);
  session.Screen().PressKey(*message, "Return");
  ASSERT_TRUE(session.Screen().WaitUntilNoWindow(kMessageBoxTitle, kWindowTimeout))
      << "one Return must leave no message box";

  // Still not connected: a send button that had been enabled would now try
  // a write on no port and report it.
  session.Click(buSendX);
  EXPECT_FALSE(session.WaitForMessageBox(kQuietPeriod));
  // And Open is still there to try again.
  session.Click(buOpenConnection);
  message = session.WaitForMessageBox();
  ASSERT_TRUE(message) << "buOpenConnection must stay enabled after a failed open";
  session.Dismiss(*message);
  EXPECT_TRUE(session.Program().Running());
}

// The lines of standard error that start with the program's name and
// mention COM1, once `count` of them are there or the bound has passed.
std::vector<std::string> PortLines(Qm47Session& session, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
  std::vector<std::string> lines;
  for (;;) {
    lines.clear();
    std::istringstream output(session.Program().ErrorOutput());
    for (std::string line; std::getline(output, line);) {
      if (line.starts_with("qm47: ") && line.find("COM1") != std::string::npos) lines.push_back(line);
    }
    if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// What a user finds in the terminal or the journal: one line for each open,
// naming the device COM1 is and where that came from, and why one failed.
TEST(Port, EachOpenLeavesOneLineOnStandardError) {
  const std::string defaultSource = "(the default /dev/ttyS0, no link com1 in ";
  {
    SessionOptions options;
    options.captureErrorOutput = true;
    Qm47Session session(options);
    session.Click(buOpenConnection);
    const auto lines = PortLines(session, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("qm47: COM1 is /dev/ttyS0 " + defaultSource)) << lines[0];
  }
  {
    SessionOptions options;
    options.slave = device::Pty::Slave::Locked;
    options.captureErrorOutput = true;
    Qm47Session session(options);
    session.Click(buOpenConnection);
    const auto message = session.WaitForMessageBox();
    ASSERT_TRUE(message) << "a failed open must be reported";
    session.Dismiss(*message);
    const auto lines = PortLines(session, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("qm47: cannot open COM1, which is /dev/ttyS0 " + defaultSource)) << lines[0];
  }
}

TEST(Port, OpenHoldsThePortAndCloseReleasesIt) {
  Qm47Session session;
  session.Click(buOpenConnection);
  session.Click(buSendX);
  ASSERT_EQ(session.BytesReceived(), "X") << "the port must be open before its hold can be checked";
  EXPECT_NE(session.RunBeside(kPicocomOpensPort), 0) << "an open port is the program's alone";

  session.Click(buCloseConnection);
  EXPECT_TRUE(PortFreedWithin(session, kExitTimeout)) << "a closed port is free for others";
}

}  // namespace
}  // namespace qm47::test
