#include "byte_line.h"

#include <time.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace qm47::device {
namespace {

constexpr std::array<std::string_view, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};

}  // namespace

std::string ByteName(std::uint8_t byte) {
  if (byte < kControlNames.size()) return std::string(kControlNames[byte]);
  if (byte == 0x7f) return "DEL";
  if (byte > 0x7f) return ".";
  return std::string(1, static_cast<char>(byte));
}

std::string ClockTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "--:--:--.---";  // a time past what std::tm holds
  char text[32];
  static_cast<void>(std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                                  static_cast<int>(millis)));
  return text;
}

std::string ByteLine(std::chrono::system_clock::time_point when, std::uint8_t byte) {
  char hex[8];
  static_cast<void>(std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(byte)));
  return ClockTime(when) + "  " + ByteName(byte) + " " + hex;
}

}  // namespace qm47::device
