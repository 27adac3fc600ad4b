// Unicode properties the journals need, from tables generated at build time
// out of the Unicode Character Database (tools/unicode_tables.py).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gt {

// The White_Space property.
bool isWhiteSpace(char32_t cp);
// General category So (Symbol, other): most pictographs and emoji, the black
// circle U+25CF; not the bullet U+2022 (Po).
bool isSymbolOther(char32_t cp);

// From tools/fold_tables.py, out of UnicodeData.txt, CaseFolding.txt and
// DerivedNormalizationProps.txt (Hangul syllables, which decompose by rule,
// are left as they are):
// - the full canonical decomposition, empty when the code point has none;
std::u32string_view canonicalDecomposition(char32_t cp);
// - the full case folding (statuses C and F), empty when it folds to itself;
std::u32string_view caseFolding(char32_t cp);
// - the canonical combining class, 0 for a starter;
uint8_t combiningClass(char32_t cp);
// - the primary composite of the pair, 0 when there is none;
char32_t canonicalComposite(char32_t first, char32_t second);
// - general category Mn;
bool isNonspacingMark(char32_t cp);
// - the base letters of a Latin letter with a stroke, hook or bar that has
//   no decomposition, as its name says ("ł" gives "l", "æ" gives "ae"); empty
//   for any other.
std::u32string_view latinBaseLetters(char32_t cp);

// The text without White_Space code points at either end (bad UTF-8 bytes
// count as text).
std::string trimWhiteSpace(std::string_view text);

// The six ASCII spaces of the C locale (space, tab, line feed, vertical tab,
// form feed, carriage return): what the encoder's output is trimmed of.
inline bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace gt
