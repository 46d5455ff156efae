#pragma once
// What the tables of the Linux program's endings share (ending_test.cpp on
// X, wayland_test.cpp): the port opened and proven so, the moments at which
// an end may come to the program then, and how each is brought about.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ostream>
#include <thread>

#include "program_session.h"
#include "qm47_session.h"

namespace qm47::test {

// The port open and proven so: a byte went through, and both of the locks
// that would outlive the program are in place. For a session of the Linux
// program, which can look at its lock files and exclusive mode.
template <typename Session>
void OpenThePort(Session& session) {
  session.Click(buOpenConnection);
  session.Click(buSendX);
  ASSERT_EQ(session.BytesReceived(), "X");
  ASSERT_EQ(session.LockFiles().size(), 1u) << "the lock file must be there to be seen going";
  ASSERT_TRUE(session.PortInExclusiveMode());
}

enum class Busy {
  Idle,             // the port open, nothing on the screen but the window
  MessageBoxUp,     // "Unable to send" waiting to be dismissed
  InAStalledWrite,  // a click waiting out its write's time limit
};

struct BusyCase {
  const char* name;
  Busy busy;
};

inline void PrintTo(const BusyCase& row, std::ostream* out) { *out << row.name; }

inline constexpr std::array kBusyMoments{BusyCase{"Idle", Busy::Idle},
                                         BusyCase{"WithAMessageBoxUp", Busy::MessageBoxUp},
                                         BusyCase{"InAStalledWrite", Busy::InAStalledWrite}};

// Brings a session whose port is open to the busy moment, by a click on
// buSendX with the line stalled: its failure reported in a box, or the send
// still waiting intoTheWrite after the click (of the write's two seconds).
// clicked, when given, is set to the moment of that click.
template <typename Session>
void BeBusy(Session& session, Busy busy, std::chrono::milliseconds intoTheWrite,
            std::chrono::steady_clock::time_point* clicked = nullptr) {
  if (busy == Busy::Idle) return;
  session.Device().Stall();
  session.Click(buSendX);
  if (clicked != nullptr) *clicked = std::chrono::steady_clock::now();
  if (busy == Busy::MessageBoxUp) {
    ASSERT_TRUE(session.MessageBoxUp(kWindowTimeout)) << "the stalled send must be reported first";
  } else {
    std::this_thread::sleep_for(intoTheWrite);
  }
}

}  // namespace qm47::test
