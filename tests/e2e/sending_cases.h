#pragma once
// What reaches the device for each click, the same for both builds of the
// program: nothing before the port is open, one byte per click after, and
// again after closing and opening anew. Each test program instantiates the
// suite with its own session (sending_test.cpp beside it), next to the cases
// that only its platform shows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "program_session.h"
#include "row_name.h"

namespace qm47::test {

struct SessionMaker {
  const char* name;  // the build, in test output
  std::function<std::unique_ptr<ProgramSession>()> start;
};

inline void PrintTo(const SessionMaker& maker, std::ostream* out) { *out << maker.name; }

class Sending : public testing::TestWithParam<SessionMaker> {
 protected:
  void SetUp() override { session = GetParam().start(); }

  std::unique_ptr<ProgramSession> session;
};

}  // namespace qm47::test
