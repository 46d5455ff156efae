#pragma once
// On Windows the program calls kernel32 itself. It needs nothing from GDI,
// whose macros (DEFAULT_CHARSET among them) would rename the class library's
// own names. (Lean and without min and max: the build's definitions, in
// CMakeLists.txt.)
#ifndef NOGDI
#define NOGDI
#endif
#include <windows.h>
