// UTF-8 and UTF-16 conversions that never fail: what is not valid becomes
// U+FFFD, one replacement per bad byte (UTF-8) or per lone surrogate (UTF-16).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gt {

// Decodes one code point at s[i]; advances i by its length (1 for a bad byte)
// and returns 0xFFFD for a bad byte.
char32_t decodeUtf8(std::string_view s, size_t& i);
void appendUtf8(std::string& out, char32_t cp);

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string toValidUtf8(std::string_view s);
bool isValidUtf8(std::string_view s);

std::u16string toUtf16(std::string_view s);
std::string fromUtf16(std::u16string_view s);

}  // namespace gt
