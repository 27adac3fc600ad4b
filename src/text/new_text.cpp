#include "text/new_text.h"

namespace gt::text {

std::string squeezed(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  bool space = false;
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::vector<std::string> NewText::take(const std::string& recording, const std::vector<std::string>& lines) {
  if (recording != recording_) {
    previous_.clear();
    recording_ = recording;
  }
  std::unordered_set<std::string> current;
  std::vector<std::string> fresh;
  for (const std::string& line : lines) {
    std::string key = squeezed(line);
    if (key.empty() || !current.insert(key).second) continue;
    if (previous_.count(key) == 0) fresh.push_back(std::move(key));
  }
  previous_ = std::move(current);
  return fresh;
}

void NewText::forget() {
  recording_.clear();
  previous_.clear();
}

}  // namespace gt::text
