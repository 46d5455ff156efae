#pragma once
// A Wayland compositor that goes ends the program as a lost X display does:
// failing, with the port given back (lost_compositor.cpp).

namespace qm47::vcl::qt {

// Once the QApplication exists; keeps the message handler it finds for
// everything else.
void EndWithTheCompositor();

}  // namespace qm47::vcl::qt
