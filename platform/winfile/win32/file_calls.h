#pragma once
// The file calls the program makes, over kernel32's: each does what
// kernel32's does and returns what it returns, GetLastError included, and a
// failed open or send also leaves one line saying why (port_report.h).
// (<winfile.h> gives them the program under Windows' names.)

// The program needs nothing from GDI, whose macros (DEFAULT_CHARSET among
// them) would rename the class library's own names. (Lean and without min
// and max: the build's definitions, in CMakeLists.txt.)
#ifndef NOGDI
#define NOGDI
#endif
#include <windows.h>

namespace qm47::winfile::win32 {

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile);

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);

BOOL CloseHandle(HANDLE hObject);

}  // namespace qm47::winfile::win32
