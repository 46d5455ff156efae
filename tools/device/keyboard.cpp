#include "keyboard.h"

#include <unistd.h>

namespace qm47::device {

KeyboardMode::KeyboardMode() {
  termios settings{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &settings) != 0) return;
  saved_ = settings;
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  static_cast<void>(tcsetattr(STDIN_FILENO, TCSANOW, &settings));
}

KeyboardMode::~KeyboardMode() {
  if (saved_) static_cast<void>(tcsetattr(STDIN_FILENO, TCSANOW, &*saved_));
}

}  // namespace qm47::device
