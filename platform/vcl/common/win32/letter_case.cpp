// The ANSI code page's letters, as the system's own string functions know them.

#include "letter_case.h"

#include <windows.h>

namespace qm47::vcl {

AnsiString LowerCaseAfterTheFirstCharacter(const AnsiString& text) {
  AnsiString lowered = text;
  if (lowered.empty()) return lowered;
  // In a double-byte code page the first character may take two bytes.
  char* rest = CharNextA(lowered.data());
  const auto restLength = static_cast<DWORD>(lowered.size() - static_cast<std::size_t>(rest - lowered.data()));
  if (restLength > 0) CharLowerBuffA(rest, restLength);
  return lowered;
}

std::size_t FileNameStart(const AnsiString& path) {
  const char* start = path.c_str();
  const char* nameStart = start;
  for (const char* at = start; *at != '\0'; at = CharNextA(at)) {
    if (*at == '\\' || *at == '/') nameStart = at + 1;
  }
  return static_cast<std::size_t>(nameStart - start);
}

}  // namespace qm47::vcl
