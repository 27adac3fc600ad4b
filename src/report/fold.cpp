#include "report/fold.h"

#include "base/utf.h"

namespace gt::report {

namespace {

// Latin-1 from U+00C0: the base letter, or '*' for æ, '#' for ß, 'T' for þ,
// '/' for a sign kept as it is.
constexpr char kLatin1[] = "aaaaaa*ceeeeiiiidnooooo/ouuuuyT#aaaaaa*ceeeeiiiidnooooo/ouuuuyTy";
// Latin Extended-A from U+0100: the base letter, '*' for ĳ, '#' for œ.
constexpr char kLatinA[] =
    "aaaaaaccccccccdd"
    "ddeeeeeeeeeegggg"
    "gggghhhhiiiiiiii"
    "ii**jjkkklllllll"
    "lllnnnnnnnnnoooo"
    "oo##rrrrrrssssss"
    "ssttttttuuuuuuuu"
    "uuuuwwyyyzzzzzzs";

// The folded form of one code point into out; nothing for a combining mark.
void foldOne(char32_t cp, std::u32string& out) {
  out.clear();
  if (cp >= 'A' && cp <= 'Z') {
    out += cp + 32;
  } else if (cp < 0x80) {
    out += cp == '\t' ? U' ' : cp;
  } else if (cp >= 0x300 && cp <= 0x36F) {
    // Combining marks: "e" followed by U+0301 is "é".
  } else if (cp >= 0xC0 && cp <= 0xFF) {
    const char c = kLatin1[cp - 0xC0];
    if (c == '*') {
      out += U"ae";
    } else if (c == '#') {
      out += U"ss";
    } else if (c == 'T') {
      out += 0xFE;
    } else if (c == '/') {
      out += cp;
    } else {
      out += static_cast<char32_t>(c);
    }
  } else if (cp >= 0x100 && cp <= 0x17F) {
    const char c = kLatinA[cp - 0x100];
    if (c == '*') {
      out += U"ij";
    } else if (c == '#') {
      out += U"oe";
    } else {
      out += static_cast<char32_t>(c);
    }
  } else if (cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x3000) {
    out += U' ';
  } else if (cp >= 0x391 && cp <= 0x3A9) {
    out += cp + 0x20;  // Greek capitals
  } else if (cp == 0x3C2) {
    out += 0x3C3;  // final sigma
  } else if (cp == 0x386 || cp == 0x3AC) {
    out += 0x3B1;
  } else if (cp == 0x388 || cp == 0x3AD) {
    out += 0x3B5;
  } else if (cp == 0x389 || cp == 0x3AE) {
    out += 0x3B7;
  } else if (cp == 0x38A || cp == 0x3AF || cp == 0x3CA || cp == 0x390) {
    out += 0x3B9;
  } else if (cp == 0x38C || cp == 0x3CC) {
    out += 0x3BF;
  } else if (cp == 0x38E || cp == 0x3CD || cp == 0x3CB || cp == 0x3B0) {
    out += 0x3C5;
  } else if (cp == 0x38F || cp == 0x3CE) {
    out += 0x3C9;
  } else if (cp == 0x401 || cp == 0x451) {
    out += 0x435;  // ё as е
  } else if (cp >= 0x410 && cp <= 0x42F) {
    out += cp + 0x20;  // Cyrillic capitals
  } else if (cp >= 0x400 && cp <= 0x40F) {
    out += cp + 0x50;
  } else {
    out += cp;
  }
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

bool containsFolded(std::string_view text, std::string_view foldedNeedle, std::string& buffer) {
  if (foldedNeedle.empty()) return false;
  buffer.clear();
  std::u32string one;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // Most titles are mostly ASCII: no decoding for those bytes.
      buffer += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c == '\t' ? ' ' : c);
      ++i;
      continue;
    }
    foldOne(decodeUtf8(text, i), one);
    for (const char32_t f : one) appendUtf8(buffer, f);
  }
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
