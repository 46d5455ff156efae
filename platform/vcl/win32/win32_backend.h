#pragma once
// What the backend's files need from each other. Each file keeps its own
// state in its own struct; the others reach it only through these functions.

// The class library's headers come first: <wingdi.h> defines DEFAULT_CHARSET
// as a macro, which would rename TFontCharset's member of that name.
#include <vcl.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace qm47_win32 {

// win32_form.cpp
HWND FormWindow(const TForm& form);
HFONT FormFont(const TForm& form);
// The form whose window this is, or nullptr for any other window.
TForm* FormOfWindow(HWND window);

// win32_button.cpp
HWND ButtonWindow(const TButton& button);
// The button whose window this is, or nullptr for any other window.
TButton* ButtonOfWindow(HWND window);

// win32_scaling.cpp: from the resolution a form was designed at to the screen's.
int ScreenPixelsPerInch();
int ScaleToScreen(int designPixels, int designPixelsPerInch);

}  // namespace qm47_win32
