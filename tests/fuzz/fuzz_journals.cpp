// The daily report's read-back of the journals. The input is the report's
// end of day and four texts: a first line "HH:MM:SS" (anything else is the
// whole day), then the activity journal, the click and typing journal, the
// summary and the tail of the previous day's activity journal, apart by NUL
// bytes (which no journal line may hold).
//
// Properties: every line a reader accepts, written again in the form its
// writer uses (the program's own clock formats), reads to the same record;
// the day read from only those lines, written again, is the same day, and
// the lines left out are exactly those counted as skipped; bytes handed in
// pieces split into the same lines as bytes handed at once; what a day holds
// stays within its bounds (nothing at or after the end, cells that name a
// known window or reason, clicks counted once per bin and place); and every
// line the activity journal's writer makes of a window, whatever its program
// and title (the whole input, cut at its first tab), reads back as one line
// of that window.
#include <fmt/format.h>

#include <numeric>

#include "fuzz_support.h"
#include "journals/activity.h"
#include "report/readback.h"
#include "base/times.h"

using namespace gt;
using namespace gt::report;

namespace {

// A day in UTC, so that every second of it has one clock reading.
Time at(int tenth) {
  Time t;
  t.unixSeconds = 1709596800 + tenth / 10;  // 2024-03-05 00:00:00 UTC
  t.nanos = (tenth % 10) * 100000000;
  t.offsetSeconds = 0;
  t.zero = false;
  return t;
}

std::string activityText(const ActivityLine& l) {
  const std::string body =
      l.kind == ActivityLine::Kind::Window ? std::string(l.program) + "\t" + std::string(l.title) : std::string(l.text);
  return formatClock(at(l.second * 10)) + "\t" + body;
}

std::string inputText(const InputLine& l) {
  std::string event;
  switch (l.kind) {
    case InputLine::Kind::Typing:
      event = "digitou\taté " + formatClockTenths(at(l.untilTenth));
      break;
    case InputLine::Kind::LeftClick:
    case InputLine::Kind::RightClick:
      event = l.kind == InputLine::Kind::LeftClick ? "clique" : "clique direito";
      // A place is written with three decimals; the reader keeps places
      // beyond the edges, as off the recorded picture.
      event += "\t";
      if (l.fx == 0 && l.fy == 0 && !l.onScreen) {
        event += "fora da tela gravada";
      } else {
        event += fmt::format("{:.3f}\t{:.3f}", l.fx, l.fy);
      }
      break;
  }
  return formatClockTenths(at(l.tenth)) + "\t" + event;
}

bool sameActivity(const ActivityLine& a, const ActivityLine& b) {
  return a.second == b.second && a.kind == b.kind && a.program == b.program && a.title == b.title && a.text == b.text;
}

bool sameInput(const InputLine& a, const InputLine& b) {
  return a.tenth == b.tenth && a.kind == b.kind && a.onScreen == b.onScreen && a.fx == b.fx && a.fy == b.fy &&
         a.untilTenth == b.untilTenth;
}

struct Split {
  std::vector<std::string> lines;
  std::vector<bool> overlong;
};

// The lines of bytes handed to the splitter in pieces of the given size
// (0: at once).
Split splitInPieces(std::string_view bytes, size_t piece) {
  Split out;
  LineSplitter splitter([&out](std::string_view line, bool overlong) {
    out.lines.emplace_back(line);
    out.overlong.push_back(overlong);
  });
  if (piece == 0) {
    splitter.feed(bytes);
  } else {
    for (size_t i = 0; i < bytes.size(); i += piece) splitter.feed(bytes.substr(i, piece));
  }
  splitter.finish();
  return out;
}

bool sameDay(const DayJournals& a, const DayJournals& b) {
  if (a.seconds != b.seconds || a.programs != b.programs || a.reasons != b.reasons) return false;
  if (a.windows.size() != b.windows.size()) return false;
  for (size_t i = 0; i < a.windows.size(); ++i) {
    if (a.windows[i].program != b.windows[i].program || a.windows[i].title != b.windows[i].title) return false;
  }
  return a.leftBins == b.leftBins && a.rightBins == b.rightBins && a.leftGrid == b.leftGrid &&
         a.rightGrid == b.rightGrid && a.leftClicks == b.leftClicks && a.rightClicks == b.rightClicks &&
         a.offScreenClicks == b.offScreenClicks && a.typing == b.typing && a.typingPeriods == b.typingPeriods &&
         a.summaryFound == b.summaryFound && a.minutes == b.minutes;
}

// Writes each line that parses again with `write` into out, checking that it
// reads back to the same record; returns the number of lines left out.
template <typename Parse, typename Write, typename Same>
uint64_t writeAgain(const Split& split, Parse parse, Write write, Same same, std::string& out) {
  uint64_t leftOut = 0;
  for (size_t i = 0; i < split.lines.size(); ++i) {
    const auto l = split.overlong[i] ? std::nullopt : parse(split.lines[i]);
    if (!l) {
      ++leftOut;
      continue;
    }
    const std::string text = write(*l);
    const auto again = parse(text);
    FUZZ_CHECK(again && same(*again, *l));
    out += text + "\n";
  }
  return leftOut;
}

uint64_t sum(const std::vector<uint32_t>& v) { return std::accumulate(v.begin(), v.end(), uint64_t{0}); }

void checkBounds(const DayJournals& day, int end) {
  for (size_t s = 0; s < day.seconds.size(); ++s) {
    const int32_t cell = day.seconds[s];
    FUZZ_CHECK(cell == 0 || static_cast<int>(s) < end);
    FUZZ_CHECK(cell <= static_cast<int32_t>(day.windows.size()));
    FUZZ_CHECK(-cell <= static_cast<int32_t>(day.reasons.size()));
    FUZZ_CHECK(day.typing[s] == 0 || static_cast<int>(s) < end);
  }
  for (const Window& w : day.windows) FUZZ_CHECK(w.program >= 0 && w.program < static_cast<int>(day.programs.size()));
  // The names kept are bounded in number, whatever the journal holds.
  FUZZ_CHECK(day.programs.size() <= 2001 && day.windows.size() <= 20000 + day.programs.size());
  FUZZ_CHECK(day.reasons.size() <= 2001);
  FUZZ_CHECK(sum(day.leftBins) == day.leftClicks && sum(day.rightBins) == day.rightClicks);
  FUZZ_CHECK(sum(day.leftGrid) + sum(day.rightGrid) + day.offScreenClicks == day.leftClicks + day.rightClicks);
  for (const int64_t m : day.minutes) FUZZ_CHECK(m >= 0);
}

// The writer's line of a window with this program and title, at second,
// read back: one line, of that window, at that time.
void checkWindowLine(const std::string& program, const std::string& title, int second) {
  const std::string text = windowText(program, title);
  const Split split = splitInPieces(activityLine(at(second * 10), text) + "\n", 0);
  FUZZ_CHECK(split.lines.size() == 1 && !split.overlong[0]);
  const auto l = parseActivityLine(split.lines[0]);
  FUZZ_CHECK(l && l->kind == ActivityLine::Kind::Window && l->second == second);
  FUZZ_CHECK(std::string(l->program) + "\t" + std::string(l->title) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::bytesOf(data, size);
  const size_t tab = bytes.find('\t');
  checkWindowLine(bytes.substr(0, tab), tab == std::string::npos ? "" : bytes.substr(tab + 1),
                  static_cast<int>(size % kDaySeconds));
  std::vector<std::string_view> parts;
  std::string_view rest = bytes;
  for (int i = 0; i < 4; ++i) {
    const size_t nul = rest.find('\0');
    parts.push_back(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  parts.push_back(rest);
  std::string_view endLine = parts[0].substr(0, parts[0].find('\n'));
  const std::string_view activity = parts[0].substr(std::min(parts[0].size(), endLine.size() + 1));
  const std::string_view input = parts[1], summary = parts[2], tail = parts[3];
  int end = kDaySeconds;
  if (const auto l = parseActivityLine(std::string(endLine) + "\t(fim)")) end = l->second;

  // Pieces of any size split alike.
  const Split whole = splitInPieces(activity, 0);
  for (const size_t piece : {size_t{1}, size_t{7}, 1 + size % 4099}) {
    const Split pieces = splitInPieces(activity, piece);
    FUZZ_CHECK(pieces.lines == whole.lines && pieces.overlong == whole.overlong);
  }
  for (size_t i = 0; i < whole.lines.size(); ++i) {
    FUZZ_CHECK(whole.overlong[i] ? whole.lines[i].empty() : whole.lines[i].size() <= LineSplitter::kMaxLine);
  }

  // Each accepted line written again, and the journals of only those lines.
  std::string activityAgain, inputAgain, summaryAgain;
  const uint64_t activityLeftOut = writeAgain(whole, parseActivityLine, activityText, sameActivity, activityAgain);
  const uint64_t inputLeftOut = writeAgain(splitInPieces(input, 0), parseInputLine, inputText, sameInput, inputAgain);

  const std::optional<std::string_view> summaryFile =
      summary.empty() ? std::nullopt : std::optional<std::string_view>(summary);
  const DayJournals day = readDay(activity, input, summaryFile, tail, end);
  checkBounds(day, end);
  if (summaryFile) {
    for (int c = 0; c < 5; ++c) {
      summaryAgain +=
          fmt::format("{}\t{}\n", categoryText(static_cast<Category>(c)), day.minutes[static_cast<size_t>(c)]);
    }
  }
  const DayJournals again = readDay(
      activityAgain, inputAgain, summaryFile ? std::optional<std::string_view>(summaryAgain) : std::nullopt, tail, end);
  FUZZ_CHECK(sameDay(day, again));
  // The reader skips what does not read, and lines out of order, which stay
  // out of order when written again.
  FUZZ_CHECK(day.skippedActivity == again.skippedActivity + activityLeftOut);
  FUZZ_CHECK(day.earlierActivity == again.earlierActivity);
  FUZZ_CHECK(day.skippedInput == inputLeftOut && again.skippedInput == 0);
  FUZZ_CHECK(again.skippedSummary == 0);
  return 0;
}
