// The one folding of text for comparisons, shared by the private-window
// rules and the search, made from the Unicode tables generated at build time
// (base/unicode.h): the same text written with precomposed letters or with
// combining marks ("Declaração" either way) folds to the same, and so do
// capitals and small letters of every script ("ΆΣ" and "άς").
#pragma once

#include <string>
#include <string_view>

namespace gt {

// The canonical caseless form, accents kept: decomposed, case-folded (full
// folding: "ß" is "ss"), and composed again, as UTF-8 into out (its room
// reused). "anônima" and "anonima" stay different. Bad UTF-8 bytes count as
// U+FFFD.
void foldCaseless(std::string_view text, std::string& out);
std::string foldCaseless(std::string_view text);

// One code point as the search compares it, appended to out: decomposed,
// case-folded, without its nonspacing marks (accents go: "é" is "e"), a
// Latin letter with a stroke as its base letter ("ł" is "l", "æ" is "ae"),
// and any white space a plain space. Nothing for a mark alone.
void appendSearchFold(char32_t cp, std::u32string& out);

}  // namespace gt
