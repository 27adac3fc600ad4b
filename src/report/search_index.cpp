#include "report/search_index.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "base/days.h"
#include "base/env.h"
#include "base/log.h"
#include "journals/activity.h"
#include "report/archive.h"
#include "report/fold.h"
#include "state/app_data.h"
#include "text/text_journal.h"

namespace gt::report {

namespace {

constexpr std::string_view kMagic = "gravador-tavu índice da procura 1\t";
constexpr std::string_view kActivity = " atividade.txt";
constexpr std::string_view kText = " texto.txt";

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A field of the file holds neither of its separators; the journals' own
// texts never do, this keeps a file in form whatever they hold.
void appendField(std::string& out, std::string_view field) {
  for (const char c : field) out += (c == '\t' || c == '\n') ? ' ' : c;
}

std::string entryStamp(const JournalListing& journals, const std::string& name) {
  const auto f = journals.find(name);
  if (f == journals.end()) return "-";
  return fmt::format("{}:{}", f->second.size, f->second.modified.unixNanos());
}

// Reads the bytes up to the next `end` character into field; false when
// there is none.
bool take(std::string_view& rest, char end, std::string_view& field) {
  const size_t at = rest.find(end);
  if (at == std::string_view::npos) return false;
  field = rest.substr(0, at);
  rest.remove_prefix(at + 1);
  return true;
}

bool takeNumber(std::string_view& rest, char end, uint64_t& value) {
  std::string_view field;
  if (!take(rest, end, field) || field.empty()) return false;
  const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
  return r.ec == std::errc() && r.ptr == field.data() + field.size();
}

}  // namespace

DayIndex buildDayIndex(const std::string& folder, const std::string& user, const std::string& day, int end) {
  DayIndex index;
  DayJournals journals;
  readActivity(folder, user, day, end, journals);
  index.windows.reserve(journals.windows.size());
  for (const Window& w : journals.windows) {
    IndexedWindow iw;
    iw.program = journals.programs[static_cast<size_t>(w.program)];
    iw.title = w.title;
    appendFolded(iw.program, iw.foldedProgram);
    appendFolded(iw.title, iw.foldedTitle);
    index.windows.push_back(std::move(iw));
  }
  for (const Span& s : spansOf(journals)) {
    if (s.cell > 0) index.spans.push_back(IndexedSpan{s.start, s.end, static_cast<uint32_t>(s.cell - 1)});
  }
  (void)text::forEachTextLine(text::textJournalPath(folder, user, day), [&](const text::TextLineView& line) {
    appendFolded(line.text, index.text);
    index.text += '\n';
  });
  return index;
}

std::string encodeDayIndex(const std::string& stamp, const DayIndex& index) {
  std::string out(kMagic);
  appendField(out, stamp);
  out += fmt::format("\n{} {} {}\n", index.windows.size(), index.spans.size(), index.text.size());
  for (const IndexedWindow& w : index.windows) {
    for (const std::string* field : {&w.program, &w.title, &w.foldedProgram}) {
      appendField(out, *field);
      out += '\t';
    }
    appendField(out, w.foldedTitle);
    out += '\n';
  }
  for (const IndexedSpan& s : index.spans) out += fmt::format("{} {} {}\n", s.start, s.end, s.window);
  out += index.text;
  return out;
}

std::optional<DayIndex> decodeDayIndex(std::string_view bytes, std::string_view stamp) {
  std::string wanted(kMagic);
  appendField(wanted, stamp);
  wanted += '\n';
  if (bytes.substr(0, wanted.size()) != wanted) return std::nullopt;
  std::string_view rest = bytes.substr(wanted.size());
  uint64_t windows = 0, spans = 0, textBytes = 0;
  if (!takeNumber(rest, ' ', windows) || !takeNumber(rest, ' ', spans) || !takeNumber(rest, '\n', textBytes)) {
    return std::nullopt;
  }
  // Every window and span takes a line of at least a few bytes: counts the
  // bytes cannot hold are a file out of form, not a reason to reserve.
  if (windows > rest.size() || spans > rest.size() || textBytes > rest.size()) return std::nullopt;
  DayIndex index;
  index.windows.reserve(windows);
  for (uint64_t i = 0; i < windows; ++i) {
    std::string_view program, title, foldedProgram, foldedTitle;
    if (!take(rest, '\t', program) || !take(rest, '\t', title) || !take(rest, '\t', foldedProgram) ||
        !take(rest, '\n', foldedTitle)) {
      return std::nullopt;
    }
    index.windows.push_back(IndexedWindow{std::string(program), std::string(title), std::string(foldedProgram),
                                          std::string(foldedTitle)});
  }
  index.spans.reserve(spans);
  for (uint64_t i = 0; i < spans; ++i) {
    uint64_t start = 0, end = 0, window = 0;
    if (!takeNumber(rest, ' ', start) || !takeNumber(rest, ' ', end) || !takeNumber(rest, '\n', window) ||
        end > kDaySeconds || start > end || window >= index.windows.size()) {
      return std::nullopt;
    }
    index.spans.push_back(IndexedSpan{static_cast<int>(start), static_cast<int>(end), static_cast<uint32_t>(window)});
  }
  if (rest.size() != textBytes || (!rest.empty() && rest.back() != '\n')) return std::nullopt;
  index.text = std::string(rest);
  return index;
}

JournalListing listJournals(const std::string& folder) {
  JournalListing out;
  for (FileEntry& f : listFiles(folder, [](const std::string& name) {
         return endsWith(name, kActivity) || endsWith(name, kText);
       })) {
    std::string name = f.name;
    out.emplace(std::move(name), std::move(f));
  }
  return out;
}

std::string dayStamp(const std::string& folder, const std::string& user, const std::string& day,
                     const JournalListing& journals) {
  const std::string activity = user + " " + day + std::string(kActivity);
  const std::string before = user + " " + previousDay(day) + std::string(kActivity);
  const std::string text = user + " " + day + std::string(kText);
  return fmt::format("{}|{}|{}|{}", folder, entryStamp(journals, activity), entryStamp(journals, before),
                     entryStamp(journals, text));
}

std::string searchIndexFolder() {
  // Without the user's data folder there is nowhere to keep it: every day is
  // made from its journals, as without an index, and nothing is written into
  // whatever folder the program was started in.
  if (getEnv("LOCALAPPDATA").empty()) return "";
  return joinPath(appDataDir(), "índice da procura");
}

std::string dayIndexPath(const std::string& indexFolder, const std::string& user, const std::string& day) {
  return joinPath(indexFolder, user + " " + day + ".txt");
}

DayIndex dayIndex(const std::string& indexFolder, const std::string& folder, const std::string& user,
                  const std::string& day, const Time& now, const JournalListing& journals) {
  const int end = drawingEnd(day, now);
  // Today (or a day to come, with the clock set back) goes on changing.
  const bool keep = !indexFolder.empty() && end == kDaySeconds;
  if (!keep) return buildDayIndex(folder, user, day, end);
  const std::string path = dayIndexPath(indexFolder, user, day);
  const std::string stamp = dayStamp(folder, user, day, journals);
  std::string bytes;
  if (!readFile(path, bytes)) {
    if (std::optional<DayIndex> kept = decodeDayIndex(bytes, stamp)) return std::move(*kept);
  }
  bytes.clear();
  DayIndex index = buildDayIndex(folder, user, day, end);
  Error e = createDirectories(indexFolder);
  if (!e) e = writeFileAtomic(path, encodeDayIndex(stamp, index));
  if (e) {
    logf("não guardou o índice da procura de {}: {}", day, e.message());
    return index;
  }
  // Journals that changed while the index was made (an erase rewriting
  // them, in the program beside the one searching) may have lost what the
  // index holds, and the erase may already have removed the day's index it
  // knew of: an index that no longer matches its journals is not kept.
  if (dayStamp(folder, user, day, listJournals(folder)) != stamp) {
    if (Error gone = removeFile(path); gone && !isNotFound(gone)) {
      logf("não removeu o índice da procura de {}: {}", day, gone.message());
    }
  }
  return index;
}

void pruneDayIndexes(const std::string& indexFolder, const std::string& user, const std::vector<std::string>& days) {
  const std::string head = user + " ";
  const std::string tail = ".txt";
  for (const FileEntry& f : listFiles(indexFolder, [&](const std::string& name) {
         if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
             !endsWith(name, tail)) {
           return false;
         }
         const std::string day = name.substr(head.size(), name.size() - head.size() - tail.size());
         return isDay(day) && !std::binary_search(days.begin(), days.end(), day);
       })) {
    if (Error e = removeFile(f.path)) logf("não removeu o índice da procura {}: {}", f.name, e.message());
  }
}

Error forgetDayIndexes(const std::string& indexFolder, const std::string& user, const std::string& from,
                       const std::string& to) {
  if (!isDay(from) || !isDay(to)) return Error("dias inválidos para o índice da procura");
  Error first;
  // The erase's ranges are of a day or two; a range the wrong way round
  // removes nothing.
  for (std::string day = from; day <= to; day = addDays(day, 1)) {
    const Error e = removeFile(dayIndexPath(indexFolder, user, day));
    if (e && !isNotFound(e) && !first) first = e;
  }
  return first;
}

}  // namespace gt::report
