#pragma once
// Basic types of the class library.

#include <string>

// The 8-bit string of the class library; a command goes to the port as its bytes.
using AnsiString = std::string;

// Colours are the platform's system colours, named as the class library names
// them: the desktop's own, so that the program follows its theme.
enum class TColor { clBtnFace, clWindowText };

enum class TFontCharset { DEFAULT_CHARSET };

struct TFontDescription {
  const char* Name;
  int Height;  // negative: character height in pixels at the design resolution
  // Read by no backend: USER32's font is asked for in the default character
  // set, the one value there is, and Qt's text is Unicode.
  TFontCharset Charset;
  // The colour of the text a form draws itself: Qt's window text. USER32
  // does not read it, since a form draws no text of its own there; push
  // buttons keep the system's button text on both, as Windows draws them.
  TColor Color;
};

struct TRect {
  int Left;
  int Top;
  int Width;
  int Height;
  friend bool operator==(const TRect&, const TRect&) = default;
};
