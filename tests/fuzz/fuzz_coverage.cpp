// The daily summary read back at start. Whatever the day's file holds, the
// loaded counts are categories with 0 or more minutes; the file the program
// then writes has its eight lines and loads back to the same counts; and a
// counted minute is one more in the next load (never wrapping).
#include <cstdint>
#include <limits>

#include "journals/coverage.h"
#include "fuzz_support.h"

using namespace gt;

namespace {

int64_t countOf(const coverage& c, const std::string& category) {
  const auto it = c.minutes.find(category);
  return it == c.minutes.end() ? 0 : it->second;
}

bool sameCounts(const coverage& a, const coverage& b) {
  for (const char* category : coverageCategories) {
    if (countOf(a, category) != countOf(b, category)) return false;
  }
  return true;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1) {
    lines.push_back(text.substr(from, lf - from));
  }
  FUZZ_CHECK(from == text.size());  // every line ends with a line feed
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = fuzz::scratchFolder();
  const Time now = localTime(1700000000);  // the same day for every input
  coverage loaded = loadCoverage(folder, "José", now);
  fuzz::writePlain(loaded.path(), fuzz::bytesOf(data, size));
  loaded = loadCoverage(folder, "José", now);

  for (const auto& [name, count] : loaded.minutes) {
    bool known = false;
    for (const char* category : coverageCategories) known = known || name == category;
    FUZZ_CHECK(known);
    FUZZ_CHECK(count >= 0);
  }

  const std::string text = loaded.text(now);
  const std::vector<std::string> lines = linesOf(text);
  FUZZ_CHECK(lines.size() == 8);
  FUZZ_CHECK(lines[0] == "Resumo de " + today(now) + ", em minutos");
  FUZZ_CHECK(lines[6].rfind("app fechado ou computador desligado\t", 0) == 0);
  FUZZ_CHECK(lines[6].find('-') == std::string::npos);  // never negative
  FUZZ_CHECK(lines[7] == "atualizado às " + formatHourMinute(now));

  fuzz::writePlain(loaded.path(), text);
  const coverage again = loadCoverage(folder, "José", now);
  FUZZ_CHECK(sameCounts(again, loaded));
  FUZZ_CHECK(again.text(now) == text);

  coverage counted = again;
  counted.count("pausado");
  fuzz::writePlain(loaded.path(), counted.text(now));
  const coverage afterMinute = loadCoverage(folder, "José", now);
  const int64_t before = countOf(loaded, "pausado");
  FUZZ_CHECK(countOf(afterMinute, "pausado") ==
             (before == std::numeric_limits<int64_t>::max() ? before : before + 1));
  return 0;
}
