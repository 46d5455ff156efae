#pragma once
// A top-level window that another X client destroys (XDestroyWindow,
// `xdotool windowclose`) counts as closed by its close box
// (destroyed_windows.cpp).

namespace qm47::vcl::qt {

// Once the QApplication exists.
void CloseWindowsDestroyedByOthers();

}  // namespace qm47::vcl::qt
