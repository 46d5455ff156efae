#pragma once
// What every fault case needs before it can make its namespace.

#include <gtest/gtest.h>

#include <filesystem>

#include "private_namespace.h"

namespace qm47::test {

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto refusal = qm47::private_port::PrivateMountNamespaceRefusal()) {
      GTEST_SKIP() << "needs a private mount namespace: " << *refusal;
    }
    if (!std::filesystem::exists("/dev/ttyS0")) GTEST_SKIP() << "no /dev/ttyS0 to bind the device over";
  }
};

}  // namespace qm47::test
