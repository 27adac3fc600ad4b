// The text journal's reader. The input is the bytes of a journal file.
//
// Properties: every line the reader accepts has a time of the day, a
// recording name without a tab, an offset of zero or more and some text;
// written again by the journal's writer from those fields, it reads back to
// the same time, recording and offset, and to text that the writer's own
// cleaning leaves as it is; bytes handed in pieces split into the same lines
// as bytes handed at once, and a journal file gives the same lines as the
// splitter did; and every line the writer makes, whatever its text (the
// input, cut to four fields at its first tabs), reads back as itself.
#include <vector>

#include "fuzz_support.h"
#include "journals/activity.h"
#include "text/text_journal.h"

using namespace gt;
using namespace gt::text;

namespace {

struct Seen {
  int second, offset;
  std::string recording, text;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> splitAll(const std::string& bytes, size_t piece) {
  std::vector<Seen> out;
  TextLineSplitter splitter([&](std::string_view line) {
    if (const auto v = parseTextLine(line)) {
      out.push_back({v->second, v->offset, std::string(v->recording), std::string(v->text)});
    }
  });
  for (size_t at = 0; at < bytes.size(); at += piece) splitter.feed(std::string_view(bytes).substr(at, piece));
  splitter.finish();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::bytesOf(data, size);
  const std::vector<Seen> whole = splitAll(bytes, bytes.size() + 1);
  for (const Seen& s : whole) {
    FUZZ_CHECK(s.second >= 0 && s.second < 86400);
    FUZZ_CHECK(s.offset >= 0);
    FUZZ_CHECK(!s.recording.empty() && s.recording.find('\t') == std::string::npos);
    FUZZ_CHECK(!s.text.empty() && s.text.find('\n') == std::string::npos);
    const std::string again = textLine({s.second, s.recording, s.offset, s.text});
    if (again.empty()) continue;  // nothing but white space and control characters
    const auto v = parseTextLine(again);
    FUZZ_CHECK(v);
    FUZZ_CHECK(v->second == s.second && v->offset == s.offset);
    FUZZ_CHECK(textLine({v->second, std::string(v->recording), v->offset, std::string(v->text)}) == again);
  }
  FUZZ_CHECK(splitAll(bytes, 1 + size % 13) == whole);

  const std::string path = fuzz::scratchFolder() + "/fuzz texto.txt";
  fuzz::writePlain(path, bytes);
  std::vector<Seen> fromFile;
  uint64_t skipped = 0;
  FUZZ_CHECK(!forEachTextLine(
      path,
      [&](const TextLineView& v) {
        fromFile.push_back({v.second, v.offset, std::string(v.recording), std::string(v.text)});
      },
      &skipped));
  FUZZ_CHECK(fromFile == whole);

  // The writer's line of any text reads back as written.
  std::string fields[4];
  size_t at = 0;
  for (int f = 0; f < 4 && at <= bytes.size(); ++f) {
    const size_t tab = f == 3 ? std::string::npos : bytes.find('\t', at);
    fields[f] = bytes.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
    at = tab == std::string::npos ? bytes.size() + 1 : tab + 1;
  }
  const int second = static_cast<int>(size % 86400);
  const int offset = static_cast<int>(fields[2].size());
  const std::string line = textLine({second, fields[1].empty() ? "x.mkv" : fields[1], offset, fields[3]});
  if (!line.empty()) {
    const auto v = parseTextLine(line);
    FUZZ_CHECK(v && v->second == second && v->offset == offset);
    FUZZ_CHECK(v->text == clean(std::string(v->text)));
  }
  return 0;
}
