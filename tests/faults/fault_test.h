#pragma once
// What every fault case needs before it can make its namespace.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace qm47::test {

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: private mount namespaces";
    if (!std::filesystem::exists("/dev/ttyS0")) GTEST_SKIP() << "no /dev/ttyS0 to bind the device over";
  }
};

}  // namespace qm47::test
