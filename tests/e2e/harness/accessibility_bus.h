#pragma once
// A private accessibility stack for one test, as a desktop session has one:
// a session bus of its own (the desktop's SessionBus) and AT-SPI's bus launcher on it,
// announcing a screen reader, which starts the accessibility bus and its
// registry. A program given SessionBusAddress() describes its windows there;
// ApplicationTree() reads them back as a screen reader would (pyatspi).
// Everything it starts is stopped when it goes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"
#include "session_bus.h"
#include "temporary_folder.h"

namespace qm47::test {

// AT-SPI's roles by number (AtspiRole), as its releases keep them; their
// names change ("push button" became "button" in at-spi2-core 2.56).
constexpr int kAtspiRoleFrame = 23;
constexpr int kAtspiRolePushButton = 43;
constexpr int kAtspiRoleApplication = 75;

// One object of an application as AT-SPI reports it.
struct AccessibleObject {
  int depth = 0;  // 0 for the application itself
  int role = 0;   // kAtspiRoleFrame, kAtspiRolePushButton, ...
  std::string name;
  std::vector<std::string> states;  // "enabled", "focused", ...

  bool Has(std::string_view state) const;
};

class AccessibilityBus {
 public:
  // Throws std::runtime_error when the buses do not come up.
  AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;
  ~AccessibilityBus();

  const std::string& SessionBusAddress() const { return address_; }

  // The application named `name` and everything under it, depth first, once
  // it shows a window (waiting for that up to a few seconds); empty when it
  // never does.
  std::vector<AccessibleObject> ApplicationTree(std::string_view name);

 private:
  posix::TemporaryFolder runtimeFolder_{"qm47-a11y"};  // XDG_RUNTIME_DIR of the buses
  std::unique_ptr<desktop::SessionBus> sessionBus_;
  std::unique_ptr<desktop::Process> launcher_;
  std::string address_;
};

}  // namespace qm47::test
