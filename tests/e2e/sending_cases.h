#pragma once
// What reaches the device for each click, the same for both builds of the
// program: nothing before the port is open, one byte per click after, and
// again after closing and opening anew. Each test program instantiates the
// suite with its own session (shared_cases.h), next to the cases that only
// its platform shows.

#include <gtest/gtest.h>

#include <memory>

#include "program_session.h"

namespace qm47::test {

class Sending : public testing::TestWithParam<SessionMaker> {
 protected:
  void SetUp() override { session = GetParam().start(desktop::kDefaultScreen); }

  std::unique_ptr<ProgramSession> session;
};

}  // namespace qm47::test
