/*
 * Copies text into a one-line form, reading it from the front. Printable ASCII other than the
 * backslash and well-formed UTF-8 sequences go through as they are; other bytes come out as
 * escapes. Visible runs the loop, SequenceLength decides how many bytes belong together, and
 * AppendEscaped writes one byte as an escape.
 */
#include "visible_text.h"

#include <cstddef>

namespace qm47::winfile::posix {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  constexpr const char* kHex = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

bool Continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of `text`
// (overlong forms, surrogates and values past U+10FFFF are not), or 0.
std::size_t SequenceLength(std::string_view text) {
  // The text must not be empty; the loop in Visible sees to that.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned lowest = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // The shift leaves the lead byte's payload bits: for E2 82 AC the length is 3, the mask 0x0f,
  // and the value grows 0x2, 0x82, 0x20ac.
  unsigned value = lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!Continuation(byte)) return 0;
    value = (value << 6) | (byte & 0x3fu);
  }
  if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  return length;
}

}  // namespace

std::string Visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += static_cast<char>(byte);
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = byte >= 0x80 ? SequenceLength(text) : 0;
    // U+0080 to U+009F: the C1 controls, which terminals obey (CSI).
    const bool c1Control = length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0;
    if (length == 0 || c1Control) {
      // One byte is escaped and the next is judged afresh, so C2 9B becomes \xc2\x9b: 9B alone is
      // no valid lead.
      AppendEscaped(out, byte);
      text.remove_prefix(1);
      continue;
    }
    out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace qm47::winfile::posix
