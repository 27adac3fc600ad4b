// Unicode properties the journals need, from tables generated at build time
// out of the Unicode Character Database (tools/unicode_tables.py).
#pragma once

#include <string>
#include <string_view>

namespace gt {

// The White_Space property.
bool isWhiteSpace(char32_t cp);
// General category So (Symbol, other): most pictographs and emoji, the black
// circle U+25CF; not the bullet U+2022 (Po).
bool isSymbolOther(char32_t cp);

// The text without White_Space code points at either end (bad UTF-8 bytes
// count as text).
std::string trimWhiteSpace(std::string_view text);

// The six ASCII spaces of the C locale (space, tab, line feed, vertical tab,
// form feed, carriage return): what the encoder's output is trimmed of.
inline bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace gt
