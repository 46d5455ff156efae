#pragma once
// The main form's five buttons as the program is designed to show them:
// name, caption, place and size in the form's client area at 96 dots per
// inch, whether a button is enabled before the port is open, and its tab
// order. Written out apart from the program's own window description, so
// that every suite holds the program to the same expectation and none takes
// it from the program.

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace qm47::test {

struct DesignedButton {
  const char* name;
  const char* caption;
  int left, top, width, height;
  bool enabledAtStart;
  int tabOrder;
};

inline void PrintTo(const DesignedButton& button, std::ostream* out) { *out << button.name; }

// In tab order, which is also the order of creation.
inline constexpr std::array<DesignedButton, 5> kDesignedButtons{{
    // name               caption              left top width height enabled tab
    {"buSendX",           "buSendX",           8,   40, 75,   25,    false,  0},
    {"buSendY",           "buSendY",           8,   72, 75,   25,    false,  1},
    {"buCloseConnection", "buCloseConnection", 160, 8,  113,  25,    false,  2},
    {"buQuit",            "buQuit",            160, 72, 75,   25,    true,   3},
    {"buOpenConnection",  "buOpenConnection",  8,   8,  129,  25,    true,   4},
}};

inline std::vector<std::string> DesignedButtonNames() {
  std::vector<std::string> names;
  for (const DesignedButton& button : kDesignedButtons) names.emplace_back(button.name);
  return names;
}

}  // namespace qm47::test
