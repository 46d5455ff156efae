#pragma once
// What the arrow keys do on the main form, on every backend
// (platform/vcl/README.md): they move the focus to the previous (Left, Up)
// or next (Right, Down) enabled button in tab order, round the end. One
// table, which each backend's tests press in their own way.

#include <ostream>

#include "designed_buttons.h"

namespace qm47::test {

enum class Arrow { Up, Down, Left, Right };

struct ArrowKeyCase {
  const char* name;
  Connection connection;
  const char* from;  // the focused button
  Arrow key;
  const char* to;  // the button focused afterwards
};

inline void PrintTo(const ArrowKeyCase& row, std::ostream* out) { *out << row.name; }

// Tab order: buSendX, buSendY, buCloseConnection, buQuit, buOpenConnection.
// Not connected only buQuit and buOpenConnection are enabled; connected all
// but buOpenConnection.
inline constexpr ArrowKeyCase kArrowKeyCases[] = {
    {"UpGoesBackOverThreeDisabledAndWraps", Connection::NotConnected, "buQuit", Arrow::Up, "buOpenConnection"},
    {"LeftGoesBackToo", Connection::NotConnected, "buQuit", Arrow::Left, "buOpenConnection"},
    {"DownGoesOn", Connection::NotConnected, "buQuit", Arrow::Down, "buOpenConnection"},
    {"DownWrapsOverThreeDisabled", Connection::NotConnected, "buOpenConnection", Arrow::Down, "buQuit"},
    {"RightWrapsToo", Connection::NotConnected, "buOpenConnection", Arrow::Right, "buQuit"},
    {"ConnectedUpWrapsBackOverOpen", Connection::Connected, "buSendX", Arrow::Up, "buQuit"},
    {"ConnectedLeftGoesBack", Connection::Connected, "buCloseConnection", Arrow::Left, "buSendY"},
    {"ConnectedRightGoesOn", Connection::Connected, "buSendX", Arrow::Right, "buSendY"},
    {"ConnectedDownWrapsOverOpen", Connection::Connected, "buQuit", Arrow::Down, "buSendX"},
};

}  // namespace qm47::test
