#include <gtest/gtest.h>

#include "journals/coverage.h"
#include "fakes.h"
#include "base/files.h"

namespace gt {
namespace {

using test::at;
using test::LogCapture;
using test::readAll;
using test::TempDir;
using test::writeAll;

std::string summaryText(const std::string& day, std::array<int64_t, 5> counts, int64_t closed, const char* time) {
  std::string s = "Resumo de " + day + ", em minutos\n";
  for (size_t i = 0; i < 5; ++i) s += std::string(coverageCategories[i]) + "\t" + std::to_string(counts[i]) + "\n";
  return s + "app fechado ou computador desligado\t" + std::to_string(closed) + "\natualizado às " + time + "\n";
}

TEST(Coverage, CategoriesOfTheReportedStates) {
  struct Case {
    State state;
    bool recording;
    const char* category;
  } cases[] = {
      {StateRecording, true, "gravando"},
      {StateRecording, false, "parado por outro motivo"},
      {StatePaused, true, "pausado"},
      {StatePaused, false, "pausado"},
      {StateIdle, false, "sem uso"},
      {StateOff, false, "desligado"},
      {StateStarting, false, "parado por outro motivo"},
      {StateRetrying, false, "parado por outro motivo"},
      {StateDiskFull, false, "parado por outro motivo"},
      {StateLocked, false, "parado por outro motivo"},
      {StateAsleep, false, "parado por outro motivo"},
      {StateErasing, false, "parado por outro motivo"},
      {6, false, "parado por outro motivo"},
      {-1, true, "parado por outro motivo"},
  };
  for (const Case& c : cases) EXPECT_EQ(coverageLabel(c.state, c.recording), c.category) << c.state;
}

TEST(Coverage, FiveMinutesOfRecordingFromTenOClock) {
  TempDir dir;
  coverage summary = loadCoverage(dir.path(), "Zé", at(2026, 3, 3, 10, 0, 0));
  for (int m = 1; m <= 5; ++m) countMinute(summary, "gravando", at(2026, 3, 3, 10, m, 0));
  EXPECT_EQ(readAll(dir.file("Zé 2026-03-03 resumo.txt")), summaryText("2026-03-03", {5, 0, 0, 0, 0}, 600, "10:05"));
}

TEST(Coverage, ARestartReadsTheDayBackAndGoesOn) {
  TempDir dir;
  coverage first = loadCoverage(dir.path(), "Zé", at(2026, 3, 3, 10, 0, 0));
  for (int m = 1; m <= 20; ++m) countMinute(first, m <= 15 ? "gravando" : "pausado", at(2026, 3, 3, 10, m, 0));
  coverage again = loadCoverage(dir.path(), "Zé", at(2026, 3, 3, 10, 30, 0));
  countMinute(again, "desligado", at(2026, 3, 3, 10, 31, 0));
  EXPECT_EQ(readAll(dir.file("Zé 2026-03-03 resumo.txt")),
            summaryText("2026-03-03", {15, 5, 1, 0, 0}, 631 - 21, "10:31"));
}

TEST(Coverage, HandEditedFilesKeepOnlyValidCategoryLines) {
  struct Case {
    const char* name;
    std::string content;
    std::array<int64_t, 5> counts;
  } cases[] = {
      {"last valid line wins", "gravando\t30\ngravando\t40\n", {40, 0, 0, 0, 0}},
      {"bad values", "gravando\t-3\npausado\tabc\ndesligado\t 7\nsem uso\t+4\n", {0, 0, 0, 4, 0}},
      {"names are exact", "Pausado\t9\nsem  uso\t2\n gravando\t3\n", {3, 0, 0, 0, 0}},
      {"CR LF line ends", "Resumo\r\ngravando\t12\r\npausado\t2\r\n", {12, 2, 0, 0, 0}},
      {"64-bit range", "gravando\t9223372036854775807\npausado\t9223372036854775808\n", {INT64_MAX, 0, 0, 0, 0}},
      {"no tab, seventh line, header", "Resumo de 2026-03-03, em minutos\ngravando 5\n"
                                       "app fechado ou computador desligado\t100\natualizado às 10:00\n",
       {0, 0, 0, 0, 0}},
      {"binary junk", std::string("\0\xff", 2) + " lixo\ngravando\t1\n\n\t\nsem uso\t8", {1, 0, 0, 8, 0}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeAll(dir.file("Zé 2026-03-03 resumo.txt"), c.content);
    const coverage s = loadCoverage(dir.path(), "Zé", at(2026, 3, 3, 12, 0, 0));
    for (size_t i = 0; i < 5; ++i) {
      const auto it = s.minutes.find(coverageCategories[i]);
      EXPECT_EQ(it == s.minutes.end() ? 0 : it->second, c.counts[i]) << c.name << ": " << coverageCategories[i];
    }
  }
}

TEST(Coverage, HugeCountsNeitherWrapNorMakeTheRestNegative) {
  TempDir dir;
  writeAll(dir.file("Zé 2026-03-03 resumo.txt"), "gravando\t9223372036854775807\npausado\t9223372036854775807\n");
  coverage s = loadCoverage(dir.path(), "Zé", at(2026, 3, 3, 12, 0, 0));
  countMinute(s, "gravando", at(2026, 3, 3, 12, 1, 0));
  EXPECT_EQ(readAll(dir.file("Zé 2026-03-03 resumo.txt")),
            summaryText("2026-03-03", {INT64_MAX, INT64_MAX, 0, 0, 0}, 0, "12:01"));
}

TEST(Coverage, TenMegabytesOfGarbageStillLoadTheValidLines) {
  TempDir dir;
  std::string junk(10 << 20, 'x');
  for (size_t i = 0; i < junk.size(); i += 997) junk[i] = (i % 3 == 0) ? '\n' : '\t';
  writeAll(dir.file("Zé 2026-03-03 resumo.txt"), junk + "\nsem uso\t42\n");
  const coverage s = loadCoverage(dir.path(), "Zé", at(2026, 3, 3, 12, 0, 0));
  EXPECT_EQ(s.minutes.at("sem uso"), 42);
  EXPECT_EQ(s.minutes.size(), 1u);
}

TEST(Coverage, TheFirstTickAfterMidnightStartsTheNewDay) {
  TempDir dir;
  coverage s = loadCoverage(dir.path(), "Zé", at(2026, 3, 3, 23, 58, 40));
  countMinute(s, "gravando", at(2026, 3, 3, 23, 59, 40));
  countMinute(s, "gravando", at(2026, 3, 4, 0, 0, 40));
  EXPECT_EQ(readAll(dir.file("Zé 2026-03-03 resumo.txt")), summaryText("2026-03-03", {1, 0, 0, 0, 0}, 1438, "23:59"));
  EXPECT_EQ(readAll(dir.file("Zé 2026-03-04 resumo.txt")), summaryText("2026-03-04", {1, 0, 0, 0, 0}, 0, "00:00"));
}

TEST(Coverage, AFailedSaveIsLoggedAndTheNextGoodSaveHoldsEveryMinute) {
  TempDir dir;
  LogCapture log;
  const std::string folder = dir.file("pasta");
  coverage s = loadCoverage(folder, "Zé", at(2026, 3, 3, 9, 0, 0));
  for (int m = 1; m <= 3; ++m) countMinute(s, "sem uso", at(2026, 3, 3, 9, m, 0));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("não escreveu o resumo: ", 0), 0u) << lines[0];
  ASSERT_FALSE(createDirectories(folder));
  countMinute(s, "sem uso", at(2026, 3, 3, 9, 4, 0));
  EXPECT_EQ(readAll(joinPath(folder, "Zé 2026-03-03 resumo.txt")),
            summaryText("2026-03-03", {0, 0, 0, 4, 0}, 540, "09:04"));
}

}  // namespace
}  // namespace gt
