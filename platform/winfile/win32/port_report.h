#pragma once
// What the Windows file calls say of a failed open or send: one line, in the
// Linux file calls' words (platform/winfile/posix/port_report.cpp): the
// port, the device Windows has behind it, the reason with GetLastError's
// number and the system's text for it, and what usually mends it.

#include <windows.h>

#include <string>
#include <string_view>

namespace qm47::winfile::win32 {

// The device a port's name stands for, as QueryDosDevice tells it
// ("\Device\Serial0" for COM1), without a leading "\\.\"; empty when no
// device has that name.
std::string DosDeviceOf(std::string_view name);

// "Access is denied." for 5, without the line break FormatMessage ends with.
std::string SystemMessage(DWORD error);

// "cannot open COM1, which is \Device\Serial0: ... (error 5: ...)".
std::string OpenFailureLine(std::string_view name, std::string_view device, DWORD error);
// "cannot send to COM1 (\Device\Serial0): ..."; `error` 0 for a write that
// succeeded with fewer bytes than it was given.
std::string WriteFailureLine(std::string_view name, std::string_view device, DWORD error, DWORD written, DWORD length);

// Writes "QM47: line" through OutputDebugString (DebugView, a debugger),
// and to standard error when it is a file (the program started with
// 2> why.txt): never a console of its own, and never a pipe or a console,
// which a reader that stops reading would make wait.
void Report(const std::string& line);

}  // namespace qm47::winfile::win32
