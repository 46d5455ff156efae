#pragma once
// On Windows the program calls kernel32 itself. It needs nothing from GDI,
// whose macros (DEFAULT_CHARSET among them) would rename the class library's
// own names, nor the min and max macros.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOGDI
#define NOGDI
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
