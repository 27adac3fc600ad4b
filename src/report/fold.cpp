#include "report/fold.h"

#include "base/text_fold.h"
#include "base/utf.h"

namespace gt::report {

namespace {

// The folded form of one code point into out; nothing for a combining mark.
void foldOne(char32_t cp, std::u32string& out) {
  out.clear();
  appendSearchFold(cp, out);
}

}  // namespace

Folded fold(std::string_view text) {
  Folded f;
  f.text.reserve(text.size());
  f.from.reserve(text.size());
  std::u32string one;
  size_t lastStart = 0;  // where the last folded character's bytes begin
  bool haveLast = false;
  for (size_t i = 0; i < text.size();) {
    const size_t begin = i;
    const char32_t cp = decodeUtf8(text, i);
    foldOne(cp, one);
    if (one.empty()) {
      // A mark belongs to the letter before it: a find that ends at that
      // letter takes the mark along.
      if (haveLast) {
        for (size_t k = lastStart; k < f.from.size(); ++k) f.from[k].second = static_cast<uint32_t>(i);
      }
      continue;
    }
    lastStart = f.text.size();
    haveLast = true;
    for (const char32_t c : one) appendUtf8(f.text, c);
    f.from.resize(f.text.size(), {static_cast<uint32_t>(begin), static_cast<uint32_t>(i)});
  }
  return f;
}

void appendFolded(std::string_view text, std::string& out) {
  std::u32string one;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // Most titles are mostly ASCII: no decoding for those bytes.
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c == '\t' ? ' ' : c);
      ++i;
      continue;
    }
    foldOne(decodeUtf8(text, i), one);
    for (const char32_t f : one) appendUtf8(out, f);
  }
}

bool containsFolded(std::string_view text, std::string_view foldedNeedle, std::string& buffer) {
  if (foldedNeedle.empty()) return false;
  buffer.clear();
  appendFolded(text, buffer);
  return buffer.find(foldedNeedle) != std::string::npos;
}

std::optional<Found> findFolded(std::string_view text, std::string_view foldedNeedle) {
  if (foldedNeedle.empty()) return std::nullopt;
  const Folded f = fold(text);
  const size_t at = f.text.find(foldedNeedle);
  if (at == std::string::npos) return std::nullopt;
  return Found{f.from[at].first, f.from[at + foldedNeedle.size() - 1].second};
}

}  // namespace gt::report
