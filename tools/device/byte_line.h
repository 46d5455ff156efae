#pragma once
// How the device shows what arrives: one line per byte, "12:34:56.789  X 0x58".

#include <chrono>
#include <cstdint>
#include <string>

namespace qm47::device {

// The byte as a reader recognises it: itself when printable, its ASCII name
// for a control character ("NUL", "DC3", "DEL"), "." above 0x7f.
std::string ByteName(std::uint8_t byte);

// Local wall-clock time with milliseconds, "12:34:56.789".
std::string ClockTime(std::chrono::system_clock::time_point when);

std::string ByteLine(std::chrono::system_clock::time_point when, std::uint8_t byte);

}  // namespace qm47::device
