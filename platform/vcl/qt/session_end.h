#pragma once
// The signals by which a desktop session ends its programs end this one as
// its Quit button does (session_end.cpp).

namespace qm47::vcl::qt {

// Once the QApplication exists.
void WatchForEndingSignals();

// Whether an ending signal has come that the loop has not yet seen; if so
// the program is told to end now (Application.Terminate). For code that
// runs outside the loop's dispatch, such as after a long write.
bool EndingRequested();

}  // namespace qm47::vcl::qt
