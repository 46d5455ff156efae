#pragma once
// What the tables of the Linux program's endings share (ending_test.cpp on
// X, wayland_test.cpp): the port opened and proven so, and the moments at
// which an end may come to the program then.

#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "program_session.h"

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

inline constexpr std::array kBusyMoments{BusyCase{"Idle", Busy::Idle}, BusyCase{"WithAMessageBoxUp", Busy::MessageBoxUp},
                                         BusyCase{"InAStalledWrite", Busy::InAStalledWrite}};

}  // namespace qm47::test
