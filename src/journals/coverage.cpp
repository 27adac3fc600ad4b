#include "journals/coverage.h"

#include "recorder/recorder.h"

#include <charconv>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "journals/activity.h"
#include "base/env.h"
#include "base/files.h"
#include "base/log.h"
#include "disk/chores.h"
#include "base/unicode.h"

namespace gt {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

int64_t saturatingAdd(int64_t a, int64_t b) { return a > kMax - b ? kMax : a + b; }

bool isCategory(const std::string& name) {
  for (const char* c : coverageCategories) {
    if (name == c) return true;
  }
  return false;
}

// A decimal integer with an optional sign, digits only, within 64 bits.
bool parseCount(const std::string& text, int64_t& out) {
  size_t start = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
  if (start == text.size()) return false;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  // from_chars takes a minus but not a plus.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && end == last;
}

}  // namespace

std::string coverage::path() const { return journalPath(folder, user, day, "resumo.txt"); }

void coverage::count(const std::string& category) {
  int64_t& n = minutes[category];
  n = saturatingAdd(n, 1);
}

std::string coverage::text(const Time& now) const {
  std::string out = fmt::format("Resumo de {}, em minutos\n", day);
  int64_t counted = 0;
  for (const char* c : coverageCategories) {
    const auto it = minutes.find(c);
    const int64_t n = it == minutes.end() ? 0 : it->second;
    counted = saturatingAdd(counted, n);
    out += fmt::format("{}\t{}\n", c, n);
  }
  const Civil local = civil(now);
  const int64_t rest = std::max<int64_t>(0, local.hour * 60 + local.minute - counted);
  out += fmt::format("app fechado ou computador desligado\t{}\n", rest);
  out += fmt::format("atualizado às {}\n", formatHourMinute(now));
  return out;
}

Error coverage::save(const Time& now) const { return writeFileAtomic(path(), text(now)); }

coverage loadCoverage(const std::string& folder, const std::string& user, const Time& now) {
  coverage summary{folder, user, today(now), {}};
  std::string content;
  if (readFile(summary.path(), content)) return summary;
  size_t start = 0;
  while (start <= content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string piece = trimWhiteSpace(content.substr(start, end - start));
    start = end + 1;
    const size_t tab = piece.find('\t');
    if (tab == std::string::npos) continue;
    const std::string name = piece.substr(0, tab);
    int64_t value = 0;
    if (!isCategory(name) || !parseCount(piece.substr(tab + 1), value) || value < 0) continue;
    summary.minutes[name] = value;
  }
  return summary;
}

std::string coverageLabel(State state, bool recording) {
  switch (state) {
    case StateRecording:
      return recording ? "gravando" : "parado por outro motivo";
    case StatePaused:
      return "pausado";
    case StateIdle:
      return "sem uso";
    case StateOff:
      return "desligado";
    default:
      return "parado por outro motivo";
  }
}

std::string coverageLabel(const Recorder& recorder) {
  const State state = recorder.CurrentState();
  return coverageLabel(state, recorder.IsRecording());
}

void countMinute(coverage& summary, const std::string& category, const Time& now) {
  if (today(now) != summary.day) summary = loadCoverage(summary.folder, summary.user, now);
  summary.count(category);
  if (Error e = summary.save(now)) logf("não escreveu o resumo: {}", e.message());
}

void keepCoverage(Chores& chores, Recorder& recorder, const std::string& folder) {
  Clock& clock = chores.clock();
  auto summary = std::make_shared<coverage>(loadCoverage(folder, sanitize(currentUser()), clock.now()));
  chores.every(std::chrono::minutes(1), false,
               [&recorder, &clock, summary, seen = recorder.settingsVersion()]() mutable {
                 // A new recordings folder takes the day's counts along: they
                 // are the person's day, wherever its files are.
                 if (const uint64_t version = recorder.settingsVersion(); version != seen) {
                   seen = version;
                   summary->folder = recorder.folder();
                 }
                 countMinute(*summary, coverageLabel(recorder), clock.now());
               });
}

}  // namespace gt
