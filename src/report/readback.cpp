#include "report/readback.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "report/html.h"
#include "base/utf.h"

namespace gt::report {

namespace {

// The program lived this long after each of its lines; a silence up to
// kLiveGap (a heartbeat a little late on a busy machine) is no break.
constexpr int kReach = 300;
constexpr int kLiveGap = 330;
// Bounds on what a day can hold, however large the journals.
constexpr size_t kMaxPrograms = 2000;
constexpr size_t kMaxWindows = 20000;
constexpr size_t kMaxReasons = 2000;
constexpr size_t kProgramChars = 80;
constexpr size_t kTitleChars = 160;
constexpr size_t kReasonChars = 160;
constexpr int kHalfDayTenths = 12 * 3600 * 10;

const char* const kCategoryTexts[kCategories] = {
    "gravando", "pausado", "desligado", "sem uso", "parado por outro motivo", "app fechado ou computador desligado"};

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int digits2(std::string_view s, size_t at) {
  const char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// "HH:MM:SS" as seconds of the day, or -1.
int parseClock(std::string_view s) {
  if (s.size() != 8 || s[2] != ':' || s[5] != ':') return -1;
  const int h = digits2(s, 0), m = digits2(s, 3), sec = digits2(s, 6);
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return -1;
  return h * 3600 + m * 60 + sec;
}

// "HH:MM:SS.t" as tenths of a second of the day, or -1.
int parseClockTenths(std::string_view s) {
  if (s.size() != 10 || s[8] != '.' || s[9] < '0' || s[9] > '9') return -1;
  const int seconds = parseClock(s.substr(0, 8));
  return seconds < 0 ? -1 : seconds * 10 + (s[9] - '0');
}

// Journal lines are valid UTF-8 without control characters but the tab.
bool plainText(std::string_view s) {
  for (const char c : s) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return isValidUtf8(s);
}

// Cuts s at every tab; false when there are more than max fields.
bool splitTabs(std::string_view s, std::string_view* fields, size_t max, size_t& count) {
  count = 0;
  size_t start = 0;
  for (;;) {
    if (count == max) return false;
    const size_t tab = s.find('\t', start);
    fields[count++] = s.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (tab == std::string_view::npos) return true;
    start = tab + 1;
  }
}

// "%.3f" as the journal writes it: an optional minus, digits, a point and
// three digits.
std::optional<double> parseFraction(std::string_view s) {
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos || s.size() - dot != 4) return std::nullopt;
  const size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
  if (dot == start) return std::nullopt;
  for (size_t i = start; i < s.size(); ++i) {
    if (i != dot && (s[i] < '0' || s[i] > '9')) return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A count as the summary's writer reads it back: an optional sign, digits
// only, within 64 bits.
std::optional<int64_t> parseCount(std::string_view s) {
  size_t start = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (start == s.size()) return std::nullopt;
  for (size_t i = start; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  }
  int64_t v = 0;
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string_view trimmed(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

void splitLines(std::string_view bytes, const std::function<void(std::string_view, bool)>& sink) {
  LineSplitter splitter(sink);
  splitter.feed(bytes);
  splitter.finish();
}

}  // namespace

const char* categoryText(Category c) { return kCategoryTexts[static_cast<int>(c)]; }

std::optional<ActivityLine> parseActivityLine(std::string_view line) {
  // Journals of earlier versions hold window titles with control characters
  // (only tabs and line breaks became spaces then): their time is theirs, and
  // the page shows such characters as replacements.
  if (!isValidUtf8(line)) return std::nullopt;
  std::string_view f[3];
  size_t n = 0;
  if (!splitTabs(line, f, 3, n) || n < 2) return std::nullopt;
  ActivityLine out;
  out.second = parseClock(f[0]);
  if (out.second < 0) return std::nullopt;
  if (n == 3) {
    out.kind = ActivityLine::Kind::Window;
    out.program = f[1];
    out.title = f[2];
    return out;
  }
  const std::string_view text = f[1];
  if (text.size() < 3 || text.front() != '(' || text.back() != ')') return std::nullopt;
  out.text = text;
  if (text == "(no ar)") {
    out.kind = ActivityLine::Kind::Heartbeat;
  } else if (startsWith(text, "(app fechado")) {
    out.kind = ActivityLine::Kind::Closing;
  } else {
    out.kind = ActivityLine::Kind::Reason;
  }
  return out;
}

std::optional<InputLine> parseInputLine(std::string_view line) {
  if (!plainText(line)) return std::nullopt;
  std::string_view f[4];
  size_t n = 0;
  if (!splitTabs(line, f, 4, n) || n < 3) return std::nullopt;
  InputLine out;
  out.tenth = parseClockTenths(f[0]);
  if (out.tenth < 0) return std::nullopt;
  if (f[1] == "digitou") {
    if (n != 3 || !startsWith(f[2], "até ")) return std::nullopt;
    out.kind = InputLine::Kind::Typing;
    out.untilTenth = parseClockTenths(f[2].substr(std::string_view("até ").size()));
    if (out.untilTenth < 0) return std::nullopt;
    return out;
  }
  if (f[1] == "clique") {
    out.kind = InputLine::Kind::LeftClick;
  } else if (f[1] == "clique direito") {
    out.kind = InputLine::Kind::RightClick;
  } else {
    return std::nullopt;
  }
  if (n == 3) {
    if (f[2] != "fora da tela gravada") return std::nullopt;
    return out;
  }
  const auto fx = parseFraction(f[2]), fy = parseFraction(f[3]);
  if (!fx || !fy) return std::nullopt;
  // A place beyond the edges is not on the recorded picture.
  out.onScreen = *fx >= 0 && *fx <= 1 && *fy >= 0 && *fy <= 1;
  out.fx = *fx;
  out.fy = *fy;
  return out;
}

Category categoryOf(std::string_view reason) {
  if (startsWith(reason, "(pausado")) return Category::Paused;
  if (startsWith(reason, "(desligado")) return Category::Off;
  if (startsWith(reason, "(sem uso")) return Category::Idle;
  if (startsWith(reason, "(app fechado")) return Category::Closed;
  return Category::Other;
}

void LineSplitter::feed(std::string_view piece) {
  while (!piece.empty()) {
    const size_t nl = piece.find('\n');
    const std::string_view part = piece.substr(0, nl);
    if (!overlong_) {
      if (pending_.size() + part.size() > kMaxLine) {
        overlong_ = true;
        pending_.clear();
        pending_.shrink_to_fit();
      } else {
        pending_.append(part);
      }
    }
    if (nl == std::string_view::npos) return;
    piece.remove_prefix(nl + 1);
    if (overlong_) {
      sink_({}, true);
    } else {
      std::string_view line = pending_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      sink_(line, false);
    }
    pending_.clear();
    overlong_ = false;
  }
}

void LineSplitter::finish() {
  if (overlong_) {
    sink_({}, true);
  } else if (!pending_.empty()) {
    std::string_view line = pending_;
    if (line.back() == '\r') line.remove_suffix(1);
    sink_(line, false);
  }
  pending_.clear();
  overlong_ = false;
}

ActivityReader::ActivityReader(DayJournals& day, int end) : day_(day), end_(std::clamp(end, 0, kDaySeconds)) {}

int32_t ActivityReader::windowCell(std::string_view program, std::string_view title) {
  std::string name = tidy(program, kProgramChars);
  auto p = programIds_.find(name);
  int programId;
  if (p != programIds_.end()) {
    programId = p->second;
  } else {
    if (day_.programs.size() >= kMaxPrograms) name = "(outros programas)";
    p = programIds_.find(name);
    if (p != programIds_.end()) {
      programId = p->second;
    } else {
      programId = static_cast<int>(day_.programs.size());
      day_.programs.push_back(name);
      programIds_.emplace(std::move(name), programId);
    }
  }
  std::string shortTitle = tidy(title, kTitleChars);
  std::string key = std::to_string(programId) + '\t' + shortTitle;
  auto w = windowIds_.find(key);
  if (w == windowIds_.end()) {
    if (day_.windows.size() >= kMaxWindows) {
      shortTitle = "(outros títulos)";
      key = std::to_string(programId) + '\t' + shortTitle;
      w = windowIds_.find(key);
    }
  }
  if (w != windowIds_.end()) return w->second + 1;
  const int id = static_cast<int>(day_.windows.size());
  day_.windows.push_back(Window{programId, std::move(shortTitle)});
  windowIds_.emplace(std::move(key), id);
  return id + 1;
}

int32_t ActivityReader::reasonCell(std::string_view text) {
  std::string reason = tidy(text, kReasonChars);
  auto r = reasonIds_.find(reason);
  if (r == reasonIds_.end() && day_.reasons.size() >= kMaxReasons) {
    reason = "(outros motivos)";
    r = reasonIds_.find(reason);
  }
  if (r != reasonIds_.end()) return -(r->second + 1);
  const int id = static_cast<int>(day_.reasons.size());
  day_.reasons.push_back(reason);
  reasonIds_.emplace(std::move(reason), id);
  return -(id + 1);
}

void ActivityReader::paint(int32_t cell, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, end_);
  if (from < to) std::fill(day_.seconds.begin() + from, day_.seconds.begin() + to, cell);
}

void ActivityReader::carryOver(std::string_view previousTail) {
  // The tail may begin inside a line: that piece is not a line.
  const size_t nl = previousTail.find('\n');
  if (nl == std::string_view::npos) return;
  std::optional<ActivityLine> state;
  int lastSecond = -1;
  std::string stateProgram, stateTitle, stateText;
  splitLines(previousTail.substr(nl + 1), [&](std::string_view text, bool overlong) {
    if (overlong) return;
    const auto l = parseActivityLine(text);
    if (!l || l->second < lastSecond) return;
    lastSecond = l->second;
    if (l->kind == ActivityLine::Kind::Heartbeat) return;
    state = l;
    stateProgram = l->program;
    stateTitle = l->title;
    stateText = l->text;
  });
  // Alive at midnight: a line within the last few minutes of the day, and
  // something other than the closing line in force.
  if (!state || state->kind == ActivityLine::Kind::Closing || kDaySeconds - lastSecond > kLiveGap) return;
  cell_ = state->kind == ActivityLine::Kind::Window ? windowCell(stateProgram, stateTitle) : reasonCell(stateText);
  open_ = true;
  haveLine_ = true;
  last_ = lastSecond - kDaySeconds;
}

void ActivityReader::line(std::string_view text) {
  const auto l = parseActivityLine(text);
  if (!l) {
    skip();
    return;
  }
  if (haveLine_ && l->second < last_) {
    ++day_.earlierActivity;
    return;
  }
  if (open_) {
    // What was in force holds up to this line, or, after a silence, until
    // the program was last known alive; a heartbeat after a silence takes it
    // up again.
    const int until = l->second - last_ > kLiveGap ? last_ + kReach : l->second;
    paint(cell_, last_, until);
  }
  haveLine_ = true;
  last_ = l->second;
  switch (l->kind) {
    case ActivityLine::Kind::Heartbeat:
      break;
    case ActivityLine::Kind::Closing:
      open_ = false;
      break;
    case ActivityLine::Kind::Window:
      cell_ = windowCell(l->program, l->title);
      open_ = true;
      break;
    case ActivityLine::Kind::Reason:
      cell_ = reasonCell(l->text);
      open_ = true;
      break;
  }
}

void ActivityReader::finish() {
  // The end of the journal: the program was killed, or it still runs and the
  // report is made now.
  if (open_) paint(cell_, last_, last_ + kReach);
  open_ = false;
}

InputReader::InputReader(DayJournals& day, int end)
    : day_(day), end_(std::clamp(end, 0, kDaySeconds)), typingEdges_(kDaySeconds + 1, 0) {}

void InputReader::line(std::string_view text) {
  const auto l = parseInputLine(text);
  if (!l) {
    skip();
    return;
  }
  const int second = l->tenth / 10;
  if (l->kind == InputLine::Kind::Typing) {
    // A period that began before midnight and ended after it is filed under
    // its start: it ends at midnight here. Its end then reads early in the
    // day and its start late, more than 12 h apart. Any other end before the
    // start is the clock stepping back meanwhile (a time sync after a
    // resume, a change of the clock, the end of daylight saving): the period
    // ends at its start.
    int until = l->untilTenth / 10 + 1;
    if (l->untilTenth < l->tenth) {
      until = l->tenth - l->untilTenth > kHalfDayTenths ? kDaySeconds : second + 1;
    }
    const int last = std::min(until, end_);
    if (second < last) {
      typingEdges_[static_cast<size_t>(second)] += 1;
      typingEdges_[static_cast<size_t>(last)] -= 1;
    }
    ++day_.typingPeriods;
    return;
  }
  const bool left = l->kind == InputLine::Kind::LeftClick;
  (left ? day_.leftClicks : day_.rightClicks) += 1;
  (left ? day_.leftBins : day_.rightBins)[static_cast<size_t>(second / DayJournals::kBinSeconds)] += 1;
  if (!l->onScreen) {
    ++day_.offScreenClicks;
    return;
  }
  const int column = std::min(static_cast<int>(l->fx * DayJournals::kGridColumns), DayJournals::kGridColumns - 1);
  const int row = std::min(static_cast<int>(l->fy * DayJournals::kGridRows), DayJournals::kGridRows - 1);
  (left ? day_.leftGrid : day_.rightGrid)[static_cast<size_t>(row * DayJournals::kGridColumns + column)] += 1;
}

void InputReader::finish() {
  int64_t open = 0;
  for (size_t s = 0; s < day_.typing.size(); ++s) {
    open += typingEdges_[s];
    day_.typing[s] = open > 0 ? 1 : 0;
  }
}

void readSummaryLine(DayJournals& day, std::string_view line) {
  const std::string_view piece = trimmed(line);
  if (piece.empty() || startsWith(piece, "Resumo de ") || startsWith(piece, "atualizado às ")) return;
  const size_t tab = piece.find('\t');
  if (tab != std::string_view::npos) {
    const std::string_view name = piece.substr(0, tab);
    const auto value = parseCount(piece.substr(tab + 1));
    if (value && *value >= 0) {
      for (int c = 0; c < 5; ++c) {
        if (name == kCategoryTexts[c]) {
          day.minutes[static_cast<size_t>(c)] = *value;
          return;
        }
      }
      // Computed afresh by the page from the time of day.
      if (name == kCategoryTexts[5]) return;
    }
  }
  ++day.skippedSummary;
}

DayJournals readDay(std::string_view activity, std::string_view input, std::optional<std::string_view> summary,
                    std::string_view previousActivityTail, int end) {
  DayJournals day;
  ActivityReader reader(day, end);
  reader.carryOver(previousActivityTail);
  splitLines(activity, [&](std::string_view line, bool overlong) {
    if (overlong) {
      reader.skip();
    } else {
      reader.line(line);
    }
  });
  reader.finish();
  InputReader inputReader(day, end);
  splitLines(input, [&](std::string_view line, bool overlong) {
    if (overlong) {
      inputReader.skip();
    } else {
      inputReader.line(line);
    }
  });
  inputReader.finish();
  if (summary) {
    day.summaryFound = true;
    splitLines(*summary, [&](std::string_view line, bool overlong) {
      if (overlong) {
        ++day.skippedSummary;
      } else {
        readSummaryLine(day, line);
      }
    });
  }
  return day;
}

}  // namespace gt::report
