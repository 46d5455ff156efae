#pragma once
// The main form's five buttons as the program is designed to show them:
// name, caption, place and size in the form's client area at 96 dots per
// inch, whether a button is enabled before the port is open and while it is
// open, and its tab order. Written out apart from the program's own window description, so
// that every suite holds the program to the same expectation and none takes
// it from the program.

#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qm47::test {

struct DesignedButton {
  const char* name;
  const char* caption;
  int left, top, width, height;
  bool enabledAtStart;  // and whenever the port is not open
  int tabOrder;
  bool enabledConnected;  // while the port is open
};

inline void PrintTo(const DesignedButton& button, std::ostream* out) { *out << button.name; }

// In tab order, which is also the order of creation; in columns under their
// names, kept by hand.
// clang-format off
inline constexpr std::array<DesignedButton, 5> kDesignedButtons{{
    // name               caption              left top width height enabled tab connected
    {"buSendX",           "buSendX",           8,   40, 75,   25,    false,  0,  true},
    {"buSendY",           "buSendY",           8,   72, 75,   25,    false,  1,  true},
    {"buCloseConnection", "buCloseConnection", 160, 8,  113,  25,    false,  2,  true},
    {"buQuit",            "buQuit",            160, 72, 75,   25,    true,   3,  true},
    {"buOpenConnection",  "buOpenConnection",  8,   8,  129,  25,    true,   4,  false},
}};
// clang-format on

// The form's two states, as which of its buttons are enabled in each.
enum class Connection { NotConnected, Connected };
using EnabledButtons = std::map<std::string, bool>;

inline EnabledButtons DesignedEnabledButtons(Connection connection) {
  EnabledButtons enabled;
  for (const DesignedButton& button : kDesignedButtons) {
    enabled[button.name] = connection == Connection::Connected ? button.enabledConnected : button.enabledAtStart;
  }
  return enabled;
}

inline std::vector<std::string> DesignedButtonNames() {
  std::vector<std::string> names;
  for (const DesignedButton& button : kDesignedButtons) names.emplace_back(button.name);
  return names;
}

}  // namespace qm47::test
