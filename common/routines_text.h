// Text routines of the menus and the records that need no windows.h, so that the Windows-free
// cores (picture text layout, records format) share them and can be fuzzed natively.
#pragma once
#include <string>
#include <string_view>

// Space, line feed, carriage return or tab.
constexpr bool IsBlankChar(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// True for an empty text or one of blanks only; a zero character ends the scan.
constexpr bool IsBlankText(std::string_view text) {
  for (char c : text) {
    if (c == '\0') return true;
    if (!IsBlankChar(c)) return false;
  }
  return true;
}

// Doubles every "&" so that menu captions show it literally.
inline std::string EscapeAmpersands(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}
