#pragma once
// What the backend's files need from each other. Each file keeps its own
// state in its own struct; the others reach it only through these functions.

// The class library's headers come first: <wingdi.h> defines DEFAULT_CHARSET
// as a macro, which would rename TFontCharset's member of that name.
#include <vcl.h>

#include <windows.h>

namespace qm47::vcl::win32 {

// form.cpp
HWND FormWindow(const TForm& form);
HFONT FormFont(const TForm& form);
// The form whose window this is, or nullptr for any other window.
TForm* FormOfWindow(HWND window);
// Designed pixels of the form at the resolution its window is laid out at.
int ScaleForForm(const TForm& form, int designPixels);

// button.cpp
HWND ButtonWindow(const TButton& button);
// The button whose window this is, or nullptr for any other window.
TButton* ButtonOfWindow(HWND window);
// Moves the button's window to its bounds at its form's resolution.
void PlaceButton(const TButton& button);

// dialog_keys.cpp
// Answers Return, Enter and the arrow keys for a form's focused button; true
// when the message needs no further handling.
bool HandleDialogKey(const MSG& message);
// Draws the focused button of a form as its default button, the others not.
void ShowFocusedButtonAsDefault();

// screen_placement.cpp: the outer rectangle moved the least distance that
// puts it wholly in the work area of the monitor it opens on.
RECT PlacedOnItsMonitor(const RECT& outer);

// scaling.cpp
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
// Where a window's resolution can be had: GetDpiForWindow (Windows 10 1607
// on), else GetDpiForMonitor (8.1 on); either may be missing.
struct ResolutionSources {
  GetDpiForWindowFunction forWindow;
  GetDpiForMonitorFunction forMonitor;
};
// A function of a DLL of Windows' own, found by name, or nullptr; as
// void (*)(), which any function pointer may become and be cast back from.
using SystemFunction = void (*)();
using FindSystemFunction = SystemFunction (*)(const wchar_t* library, const char* function);
SystemFunction FindInSystemLibrary(const wchar_t* library, const char* function);
// The sources that `find` gives: GetDpiForWindow where it finds it, else
// GetDpiForMonitor (a test's `find` hides what Wine has).
ResolutionSources LookUpResolutionSources(FindSystemFunction find);
// This system's: LookUpResolutionSources(FindInSystemLibrary).
ResolutionSources SystemResolutionSources();
int SystemPixelsPerInch();
// The resolution of the monitor the window is on, where the system tells
// it, else the system's.
int WindowPixelsPerInch(HWND window);
int WindowPixelsPerInch(HWND window, const ResolutionSources& sources);
int Scale(int designPixels, int pixelsPerInch, int designPixelsPerInch);

// system_library.cpp: loads a DLL of Windows' own by its name from the
// system folder, never from beside the program, the current folder or PATH.
// Flag: LOAD_LIBRARY_SEARCH_SYSTEM32, which only loaders that have
// AddDllDirectory know; FullPath: the system folder's path, for the others.
enum class SystemFolderSearch { Flag, FullPath };
SystemFolderSearch ThisLoadersSystemFolderSearch();
HMODULE LoadSystemLibrary(const wchar_t* name, SystemFolderSearch search);
HMODULE LoadSystemLibrary(const wchar_t* name);  // as this loader can

// window_failure.cpp: says that `failedCall` could not make a window
// the program needs, and ends the program with a failure status.
[[noreturn]] void EndForWantOfWindow(const char* failedCall);

}  // namespace qm47::vcl::win32
