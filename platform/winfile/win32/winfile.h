#pragma once
// On Windows the program's file calls are kernel32's own, through a thin
// layer of ours (file_calls.h) that leaves the reason for a failed open or
// send where Windows' tools look for it, as the Linux file calls leave it on
// standard error: the program's messages stay as they are, and it reads no
// error code itself. The names are Windows' own, so the program is written
// against them unchanged; these macros, as <windows.h>'s own for
// CreateFile, make them ours.

#include "file_calls.h"

#define CreateFileA qm47::winfile::win32::CreateFileA
#define WriteFile qm47::winfile::win32::WriteFile
#define CloseHandle qm47::winfile::win32::CloseHandle
