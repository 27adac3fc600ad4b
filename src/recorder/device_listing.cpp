#include "recorder/device_listing.h"

#include "base/unicode.h"

namespace gt {

namespace {

constexpr std::string_view kAudioMark = "\" (audio)";
constexpr std::string_view kAlternative = "Alternative name \"";

// White space as the regular expressions' \s takes it in the C locale.
}  // namespace

std::optional<std::string> markedAudioDevice(std::string_view line) {
  // A match starts at a quote and its name runs to the next quote, which must
  // begin the mark; otherwise the next try starts at that quote.
  for (size_t open = line.find('"'); open != std::string_view::npos;) {
    const size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) break;
    if (close > open + 1 && line.substr(close, kAudioMark.size()) == kAudioMark) {
      return std::string(line.substr(open + 1, close - open - 1));
    }
    open = close;
  }
  return std::nullopt;
}

std::optional<std::string> alternativeName(std::string_view line) {
  for (size_t at = line.find(kAlternative); at != std::string_view::npos; at = line.find(kAlternative, at + 1)) {
    const size_t begin = at + kAlternative.size();
    const size_t close = line.find('"', begin);
    if (close == std::string_view::npos) break;  // no later try can close either
    if (close > begin) return std::string(line.substr(begin, close - begin));
  }
  return std::nullopt;
}

std::optional<std::string> bareDevice(std::string_view line) {
  size_t at = 0;
  // A line that begins with a bracket can only match through the prefix,
  // which ends at the first closing bracket.
  if (!line.empty() && line[0] == '[') {
    const size_t end = line.find(']');
    if (end == std::string_view::npos) return std::nullopt;
    at = end + 1;
  }
  while (at < line.size() && isAsciiSpace(line[at])) ++at;
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  const size_t close = line.find('"', at + 1);
  if (close == std::string_view::npos || close == at + 1) return std::nullopt;
  for (size_t i = close + 1; i < line.size(); ++i) {
    if (!isAsciiSpace(line[i])) return std::nullopt;
  }
  return std::string(line.substr(at + 1, close - at - 1));
}

}  // namespace gt
