#include "accessibility_bus.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qm47::test {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

// The launcher makes the accessibility bus's socket in the runtime folder
// just before it takes its name on the session bus.
void WaitForAccessibilityBus(const std::string& runtimeFolder, desktop::Process& launcher) {
  const std::filesystem::path sockets = std::filesystem::path(runtimeFolder) / "at-spi";
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  for (;;) {
    std::error_code error;
    if (std::filesystem::exists(sockets, error) && !std::filesystem::is_empty(sockets, error)) {
      // The name follows the socket at once; give it that moment.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return;
    }
    if (!launcher.Running()) throw std::runtime_error("at-spi-bus-launcher ended: " + launcher.ErrorOutput());
    if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("no accessibility bus within 20 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

// "depth<TAB>role<TAB>name<TAB>state,state,..."
std::optional<AccessibleObject> ParseObject(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  if (fields.size() == 3) fields.emplace_back();
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isNumber = [&isDigit](const std::string& field) {
    return !field.empty() && std::all_of(field.begin(), field.end(), isDigit);
  };
  if (fields.size() != 4 || !isNumber(fields[0]) || !isNumber(fields[1])) return std::nullopt;
  AccessibleObject object;
  object.depth = std::stoi(fields[0]);
  object.role = std::stoi(fields[1]);
  object.name = fields[2];
  std::istringstream states(fields[3]);
  for (std::string state; std::getline(states, state, ',');) object.states.push_back(state);
  return object;
}

}  // namespace

bool AccessibleObject::Has(std::string_view state) const {
  return std::find(states.begin(), states.end(), state) != states.end();
}

AccessibilityBus::AccessibilityBus() {
  const std::map<std::string, std::optional<std::string>> busEnvironment{{"XDG_RUNTIME_DIR", runtimeFolder_.Path()}};
  sessionBus_ = std::make_unique<desktop::SessionBus>(runtimeFolder_.Path().string(), busEnvironment);
  address_ = sessionBus_->Address();

  // No display: the launcher would note its bus on the display's root
  // window, where a reader would look first. No dconf: nothing of the
  // machine's settings is read or written.
  desktop::ProcessOptions launcherOptions;
  launcherOptions.captureErrorOutput = true;
  launcherOptions.environment = {{"DBUS_SESSION_BUS_ADDRESS", address_},
                                 {"XDG_RUNTIME_DIR", runtimeFolder_.Path()},
                                 {"GSETTINGS_BACKEND", "memory"},
                                 {"DISPLAY", std::nullopt},
                                 {"WAYLAND_DISPLAY", std::nullopt}};
  launcher_ = std::make_unique<desktop::Process>(
      std::vector<std::string>{QM47_ATSPI_BUS_LAUNCHER, "--launch-immediately", "--screen-reader=1"}, launcherOptions);
  WaitForAccessibilityBus(runtimeFolder_.Path().string(), *launcher_);
}

AccessibilityBus::~AccessibilityBus() {
  launcher_.reset();  // with the accessibility bus and the registry it started
  sessionBus_.reset();
}

std::vector<AccessibleObject> AccessibilityBus::ApplicationTree(std::string_view name) {
  desktop::ProcessOptions options;
  options.captureErrorOutput = true;
  options.environment = {{"DBUS_SESSION_BUS_ADDRESS", address_},
                         {"XDG_RUNTIME_DIR", runtimeFolder_.Path()},
                         {"GSETTINGS_BACKEND", "memory"},
                         {"DISPLAY", std::nullopt}};
  desktop::Process reader({QM47_SYSTEM_PYTHON, QM47_ATSPI_TREE, std::string(name)}, options);
  const auto exitCode = reader.WaitFor(std::chrono::seconds(30));
  if (!exitCode) throw std::runtime_error("atspi_tree.py did not finish");
  std::vector<AccessibleObject> tree;
  std::istringstream lines(reader.ErrorOutput());
  for (std::string line; std::getline(lines, line);) {
    if (auto object = ParseObject(line)) tree.push_back(*object);
  }
  return tree;
}

}  // namespace qm47::test
