#pragma once
// Which of the windows a program mapped beside its main window at its start
// a user would see there (a first-run dialog, a tip of the day): the bench
// times only programs that show their main window alone.

#include <string>
#include <vector>

#include "window_geometry.h"

namespace qm47::bench {

// Each as "'title' WIDTHxHEIGHT". Left out: helper windows of a few pixels
// (Wine's input method and desktop windows), and windows already gone again
// when looked at, whose size no longer can be read (a window Wine maps and
// unmaps while it makes a prefix); a dialog stays until it is answered.
std::vector<std::string> WindowsAUserSees(const std::vector<desktop::OtherWindow>& others);

}  // namespace qm47::bench
