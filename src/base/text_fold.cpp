#include "base/text_fold.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utf.h"

namespace gt {

namespace {

// The code point decomposed and case-folded, and what the folding gave
// decomposed again ("İ" folds to "i" and a dot above), onto out.
void appendFolded(char32_t cp, std::u32string& out) {
  const std::u32string_view parts = canonicalDecomposition(cp);
  for (const char32_t part : parts.empty() ? std::u32string_view(&cp, 1) : parts) {
    const std::u32string_view folded = caseFolding(part);
    if (folded.empty()) {
      out += part;
      continue;
    }
    for (const char32_t f : folded) {
      const std::u32string_view again = canonicalDecomposition(f);
      if (again.empty()) {
        out += f;
      } else {
        out += again;
      }
    }
  }
}

// Canonical order: each run of marks sorted by combining class, stably.
void reorder(std::u32string& s) {
  for (size_t i = 0; i < s.size();) {
    if (combiningClass(s[i]) == 0) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < s.size() && combiningClass(s[end]) != 0) ++end;
    std::stable_sort(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char32_t a, char32_t b) { return combiningClass(a) < combiningClass(b); });
    i = end;
  }
}

// Canonical composition of a decomposed, ordered text, in place.
void compose(std::u32string& s) {
  if (s.empty()) return;
  size_t starter = std::u32string::npos;  // where the last starter went in the output
  uint8_t lastClass = 0;
  size_t out = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    const uint8_t cls = combiningClass(c);
    if (starter != std::u32string::npos) {
      // Blocked when a mark of the same or a higher class, or a starter,
      // stands between the starter and this one.
      const bool blocked = out > starter + 1 && (lastClass == 0 || lastClass >= cls);
      if (!blocked) {
        if (const char32_t composite = canonicalComposite(s[starter], c); composite != 0) {
          s[starter] = composite;
          continue;
        }
      }
    }
    if (cls == 0) {
      starter = out;
      lastClass = 0;
    } else {
      lastClass = cls;
    }
    s[out++] = c;
  }
  s.resize(out);
}

bool ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void foldCaseless(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  if (ascii(text)) {
    // Most titles: no mark can follow, nothing to decompose.
    for (const char c : text) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    return;
  }
  // Reused from call to call: titles are folded on every look.
  thread_local std::u32string folded;
  folded.clear();
  for (size_t i = 0; i < text.size();) appendFolded(decodeUtf8(text, i), folded);
  reorder(folded);
  compose(folded);
  for (const char32_t c : folded) appendUtf8(out, c);
}

std::string foldCaseless(std::string_view text) {
  std::string out;
  foldCaseless(text, out);
  return out;
}

void appendSearchFold(char32_t cp, std::u32string& out) {
  if (cp < 0x80) {
    out += cp >= 'A' && cp <= 'Z' ? cp + 32 : cp == '\t' ? U' ' : cp;
    return;
  }
  if (isWhiteSpace(cp)) {
    out += U' ';
    return;
  }
  thread_local std::u32string parts;
  parts.clear();
  appendFolded(cp, parts);
  for (const char32_t c : parts) {
    if (isNonspacingMark(c)) continue;
    const std::u32string_view base = latinBaseLetters(c);
    if (base.empty()) {
      out += c;
    } else {
      out += base;
    }
  }
}

}  // namespace gt
