// Unicode properties the journals need, from tables generated at build time
// out of the Unicode Character Database (tools/unicode_tables.py).
#pragma once

namespace gt {

// The White_Space property.
bool isWhiteSpace(char32_t cp);
// General category So (Symbol, other): most pictographs and emoji, the black
// circle U+25CF; not the bullet U+2022 (Po).
bool isSymbolOther(char32_t cp);

}  // namespace gt

#include <string>
#include <string_view>

namespace gt {

// The text without White_Space code points at either end (bad UTF-8 bytes
// count as text).
std::string trimWhiteSpace(std::string_view text);

}  // namespace gt
