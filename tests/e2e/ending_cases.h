#pragma once
// Quit and the close box end the program at once, without a question, with
// or without an open port, the same for both builds. Each test program
// instantiates the suite with its own session (shared_cases.h), next to the
// endings that only its platform has.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <tuple>

#include "program_session.h"

namespace qm47::test {

struct AskToEnd {
  const char* name;
  bool connected;  // with the port open
  void (*ask)(ProgramSession&);
};

inline void PrintTo(const AskToEnd& row, std::ostream* out) { *out << row.name; }

inline void ClickQuit(ProgramSession& session) { session.Click(buQuit); }
inline void CloseBox(ProgramSession& session) { session.RequestClose(); }

inline constexpr std::array kAsksToEnd{AskToEnd{"Quit", false, ClickQuit}, AskToEnd{"CloseBox", false, CloseBox},
                                       AskToEnd{"CloseBoxWhileConnected", true, CloseBox}};

class EndsWhenAsked : public testing::TestWithParam<std::tuple<SessionMaker, AskToEnd>> {};

}  // namespace qm47::test
