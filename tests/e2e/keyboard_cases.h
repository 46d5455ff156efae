#pragma once
// The program worked with the keyboard alone, as the desktop delivers the
// keys, the same for both builds: at start the focus is on buQuit, which
// Space, Return and the keypad's Enter press; Return presses the focused
// button; Tab and the arrow keys move the focus, the arrows over the disabled
// buttons. Each test program instantiates the suites with its own session
// (shared_cases.h).

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <tuple>

#include "program_session.h"

namespace qm47::test {

class Keyboard : public testing::TestWithParam<SessionMaker> {
 protected:
  void SetUp() override { session = GetParam().start(desktop::kDefaultScreen); }
  // Into the main window, where the focus is.
  void Press(const char* key) { session->PressKey(key); }

  std::unique_ptr<ProgramSession> session;
};

struct Key {
  const char* name;
  const char* keysym;
};

inline void PrintTo(const Key& key, std::ostream* out) { *out << key.name; }

// The keys that press the focused button.
inline constexpr std::array kPressingKeys{Key{"Space", "space"}, Key{"Return", "Return"},
                                          Key{"KeypadEnter", "KP_Enter"}};

class KeyAtStart : public testing::TestWithParam<std::tuple<SessionMaker, Key>> {};

}  // namespace qm47::test
