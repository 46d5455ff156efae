#pragma once
// Basic types of the class library.

#include <string>

// The 8-bit string of the class library; a command goes to the port as its bytes.
using AnsiString = std::string;

// Colours are the platform's system colours, named as the class library names them.
enum class TColor { clBtnFace, clWindowText };

enum class TFontCharset { DEFAULT_CHARSET };

struct TFontDescription {
  const char* Name;
  int Height;  // negative: character height in pixels at the design resolution
  TFontCharset Charset;
  TColor Color;
};

struct TRect {
  int Left;
  int Top;
  int Width;
  int Height;
  friend bool operator==(const TRect&, const TRect&) = default;
};
