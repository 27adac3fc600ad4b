#include "report/html.h"

#include <algorithm>
#include <cstdint>

#include "base/percent.h"
#include "base/utf.h"

namespace gt::report {

namespace {

bool isBidiControl(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// Characters that HTML and XML do not take as text.
bool isUnfit(char32_t cp) {
  if (cp < 0x20 && cp != '\t') return true;
  if (cp >= 0x7F && cp <= 0x9F) return true;
  if (cp >= 0xFDD0 && cp <= 0xFDEF) return true;
  return (cp & 0xFFFE) == 0xFFFE;
}

}  // namespace

std::string tidy(std::string_view text, size_t maxChars) {
  std::string out;
  out.reserve(std::min(text.size(), maxChars * 4));
  size_t count = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = decodeUtf8(text, i);
    if (isBidiControl(cp)) continue;
    if (count == maxChars) {
      out += "…";
      break;
    }
    appendUtf8(out, isUnfit(cp) ? 0xFFFD : cp);
    ++count;
  }
  return out;
}

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string safe(std::string_view text, size_t maxChars) { return escape(tidy(text, maxChars)); }

std::string relativeLink(std::string_view fileName) { return percentEncode(fileName); }

}  // namespace gt::report
