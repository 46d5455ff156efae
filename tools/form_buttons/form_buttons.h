#pragma once
// The main form's five buttons as the bench clicks them and its floors draw
// them: caption and place in the form's client area at 96 dots per inch.
// The program has its window description (app/qm47f1_window.cpp) and the
// tests their own oracle (tests/support/designed_buttons.h), on purpose:
// neither takes them from here, so that each holds the program to them.

namespace qm47::form_buttons {

struct FormButton {
  const char* caption;  // also its name
  int left, top, width, height;
};

inline constexpr FormButton kSendX{"buSendX", 8, 40, 75, 25};
inline constexpr FormButton kSendY{"buSendY", 8, 72, 75, 25};
inline constexpr FormButton kCloseConnection{"buCloseConnection", 160, 8, 113, 25};
inline constexpr FormButton kQuit{"buQuit", 160, 72, 75, 25};
inline constexpr FormButton kOpenConnection{"buOpenConnection", 8, 8, 129, 25};

}  // namespace qm47::form_buttons
