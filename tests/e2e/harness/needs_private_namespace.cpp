// Every end-to-end case runs its program with a private COM1 (or, under
// Wine, a /dev without serial ports), which takes a private mount
// namespace: where this user may make none, the test program says why and
// exits with 77 before any case runs, which ctest counts as skipped.
// (GoogleTest would report cases skipped by a global environment as passed.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "private_namespace.h"

namespace qm47::test {
namespace {

constexpr int kSkipped = 77;

class NeedsPrivateNamespace : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const auto refusal = private_port::PrivateMountNamespaceRefusal()) {
      std::cout << "needs a private mount namespace: " << *refusal << std::endl;
      std::exit(kSkipped);
    }
  }
};

const ::testing::Environment* const kNeedsPrivateNamespace =
    ::testing::AddGlobalTestEnvironment(new NeedsPrivateNamespace);

}  // namespace
}  // namespace qm47::test
