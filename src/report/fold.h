// Text as the search compares it: without letter case and accents, so that
// "orcamento" finds "Orçamento" and "ÁRVORE" finds "árvore", with a way back
// from a place in the folded text to the original, to mark what was found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gt::report {

struct Folded {
  std::string text;  // lower case, accents and combining marks gone, spaces plain
  // For each byte of text: the bytes of the original it came from.
  std::vector<std::pair<uint32_t, uint32_t>> from;
};
Folded fold(std::string_view text);

// The text folded onto the end of out, as containsFolded compares it (no
// way back to the original).
void appendFolded(std::string_view text, std::string& out);

// Whether the text holds the (folded, non-empty) needle; buffer is reused
// from call to call, so that a comparison allocates nothing.
bool containsFolded(std::string_view text, std::string_view foldedNeedle, std::string& buffer);

// Where the text holds the (folded, non-empty) needle first: bytes [begin,
// end) of the original text.
struct Found {
  size_t begin = 0, end = 0;
};
std::optional<Found> findFolded(std::string_view text, std::string_view foldedNeedle);

}  // namespace gt::report
