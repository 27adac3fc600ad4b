#include "text/text_journal.h"

#include <charconv>

#include <fmt/format.h>

#include "base/files.h"
#include "base/utf.h"
#include "journals/activity.h"

namespace gt::text {

namespace {

// The first max code points of valid UTF-8 text.
std::string firstCodePoints(std::string text, size_t max) {
  size_t at = 0;
  for (size_t n = 0; n < max && at < text.size(); ++n) decodeUtf8(text, at);
  text.resize(at);
  return text;
}

bool twoDigits(std::string_view s, size_t at, int max, int& out) {
  if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  out = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return out <= max;
}

}  // namespace

std::string textLine(const TextLine& line) {
  const std::string text = firstCodePoints(clean(line.text), kMaxTextChars);
  const std::string recording = firstCodePoints(clean(line.recording), kMaxRecordingChars);
  if (text.empty() || recording.empty() || line.second < 0 || line.second >= 86400 || line.offset < 0) return "";
  return fmt::format("{:02}:{:02}:{:02}", line.second / 3600, line.second / 60 % 60, line.second % 60) + "\t" +
         recording + "\t" + std::to_string(line.offset) + "\t" + text;
}

std::optional<TextLineView> parseTextLine(std::string_view line) {
  if (line.size() < 9 || line[2] != ':' || line[5] != ':' || line[8] != '\t') return std::nullopt;
  int h = 0, m = 0, s = 0;
  if (!twoDigits(line, 0, 23, h) || !twoDigits(line, 3, 59, m) || !twoDigits(line, 6, 59, s)) return std::nullopt;
  TextLineView view;
  view.second = h * 3600 + m * 60 + s;
  std::string_view rest = line.substr(9);
  const size_t tab1 = rest.find('\t');
  if (tab1 == std::string_view::npos || tab1 == 0) return std::nullopt;
  view.recording = rest.substr(0, tab1);
  rest = rest.substr(tab1 + 1);
  const size_t tab2 = rest.find('\t');
  if (tab2 == std::string_view::npos || tab2 == 0 || tab2 > 10) return std::nullopt;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + tab2, view.offset);
  if (ec != std::errc() || end != rest.data() + tab2 || view.offset < 0) return std::nullopt;
  view.text = rest.substr(tab2 + 1);
  if (view.text.empty()) return std::nullopt;
  return view;
}

std::string textJournalPath(const std::string& folder, const std::string& user, const std::string& day) {
  return journalPath(folder, user, day, kTextJournalSuffix);
}

Error appendTextLines(const std::string& path, const std::string& lines) {
  if (lines.empty()) return {};
  std::string_view body = lines;
  if (body.back() == '\n') body.remove_suffix(1);
  return appendLine(path, std::string(body));
}

void TextLineSplitter::feed(std::string_view piece) {
  while (!piece.empty()) {
    const size_t nl = piece.find('\n');
    const std::string_view part = piece.substr(0, nl);
    if (!dropping_) {
      if (pending_.size() + part.size() > kMaxLineBytes) {
        dropping_ = true;
        pending_.clear();
      } else {
        pending_.append(part);
      }
    }
    if (nl == std::string_view::npos) return;
    if (dropping_) {
      ++overlong_;
      dropping_ = false;
    } else {
      if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
      sink_(pending_);
    }
    pending_.clear();
    piece.remove_prefix(nl + 1);
  }
}

void TextLineSplitter::finish() {
  if (dropping_) {
    ++overlong_;
  } else if (!pending_.empty()) {
    if (pending_.back() == '\r') pending_.pop_back();
    sink_(pending_);
  }
  pending_.clear();
  dropping_ = false;
}

Error forEachTextLine(const std::string& path, const std::function<void(const TextLineView&)>& line,
                      uint64_t* skipped) {
  uint64_t bad = 0;
  TextLineSplitter splitter([&](std::string_view bytes) {
    if (const auto view = parseTextLine(bytes)) {
      line(*view);
    } else if (!bytes.empty()) {
      ++bad;
    }
  });
  Error e = readFilePieces(path, [&](std::string_view piece) { splitter.feed(piece); });
  splitter.finish();
  if (skipped != nullptr) *skipped += bad + splitter.overlong();
  if (e && isNotFound(e)) return {};
  return e;
}

}  // namespace gt::text
