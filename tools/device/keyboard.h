#pragma once
// Single keys from the device's own terminal, without waiting for Enter.

#include <termios.h>

#include <optional>

namespace qm47::device {

// While it lives, the terminal on stdin (if stdin is one) delivers each key
// at once and does not echo it; Ctrl-C still interrupts. Restores the
// terminal's settings when it goes.
class KeyboardMode {
 public:
  KeyboardMode();
  KeyboardMode(const KeyboardMode&) = delete;
  KeyboardMode& operator=(const KeyboardMode&) = delete;
  ~KeyboardMode();

 private:
  std::optional<termios> saved_;
};

}  // namespace qm47::device
