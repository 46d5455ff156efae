#pragma once
// The program's icon, as the program carries it.

// Makes the pictures of the program's MAINICON resource the icon of every
// window it shows; a program without one keeps the desktop's default.
namespace qm47::vcl::qt {

void ShowTheProgramsIconOnItsWindows();

}  // namespace qm47::vcl::qt
