// The text journal: "<user> <day> texto.txt" in the recordings folder, the
// words read on the screen from the day's recordings, one line per piece of
// text: "HH:MM:SS<tab><recording file><tab><seconds into it><tab><text>".
// It is the source of truth for the text search; whatever index is kept
// beside it can be made again from it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace gt::text {

// The suffix of the journal's file name after "<user> <day> ".
inline constexpr const char* kTextJournalSuffix = "texto.txt";
// In code points: a piece of text is at most this long, a recording name
// too, so that a line stays well within what the readers take.
inline constexpr size_t kMaxTextChars = 2000;
inline constexpr size_t kMaxRecordingChars = 260;

struct TextLine {
  int second = 0;         // of the day, when the frame was shown
  std::string recording;  // the recording's file name, without folder
  int offset = 0;         // seconds into the recording
  std::string text;
};

// The line for a piece of text, without its line feed: control characters
// (tabs and line breaks among them) become spaces, white space at both ends
// goes, invalid UTF-8 becomes U+FFFD, and text and recording name are cut to
// their bounds. Empty when no text or no recording name is left.
std::string textLine(const TextLine& line);

// A line read back; nullopt for a line out of form (never fatal).
struct TextLineView {
  int second = 0;
  std::string_view recording;
  int offset = 0;
  std::string_view text;
};
std::optional<TextLineView> parseTextLine(std::string_view line);

// The journal file of a user and day.
std::string textJournalPath(const std::string& folder, const std::string& user, const std::string& day);

// Appends the lines of one frame (each made with textLine) in one write.
Error appendTextLines(const std::string& path, const std::string& lines);

// Every line in form of a journal file, in file order, read in pieces: a
// journal of any size costs the memory of one line. A line out of form is
// counted in skipped. A missing file is no error and no line.
Error forEachTextLine(const std::string& path, const std::function<void(const TextLineView&)>& line,
                      uint64_t* skipped = nullptr);

// Calls back with each line of bytes that come in pieces (without its line
// feed, nor a carriage return before it); a line longer than kMaxLineBytes
// is dropped whole and counted.
class TextLineSplitter {
 public:
  static constexpr size_t kMaxLineBytes = 16 * 1024;
  explicit TextLineSplitter(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}
  void feed(std::string_view piece);
  void finish();
  uint64_t overlong() const { return overlong_; }

 private:
  std::function<void(std::string_view)> sink_;
  std::string pending_;
  bool dropping_ = false;
  uint64_t overlong_ = 0;
};

}  // namespace gt::text
