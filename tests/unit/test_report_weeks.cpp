// The pages across days: the ISO weeks that group the days, the index's
// rows from the files of a folder, and the week's page.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fakes.h"
#include "report/index.h"
#include "report/export.h"
#include "report/pages.h"
#include "report/remake.h"
#include "report/search.h"
#include "report/week.h"
#include "report/weeks.h"

namespace gt::report {
namespace {

using test::at;
using test::FakeClock;
using test::LogCapture;
using test::readAll;
using test::TempDir;
using test::writeAll;

TEST(Weeks, IsoWeeksAcrossTheYearEnds) {
  struct Case {
    const char* day;
    int year, week;
    const char* monday;
  };
  const Case cases[] = {
      {"2026-03-03", 2026, 10, "2026-03-02"},
      {"2026-01-01", 2026, 1, "2025-12-29"},  // a Thursday: week 1 of its own year
      {"2025-12-29", 2026, 1, "2025-12-29"},  // a Monday of December in week 1 of the next year
      {"2024-12-30", 2025, 1, "2024-12-30"},
      {"2027-01-01", 2026, 53, "2026-12-28"},  // a Friday: the last week of 2026, which has 53
      {"2027-01-03", 2026, 53, "2026-12-28"},
      {"2027-01-04", 2027, 1, "2027-01-04"},
      {"2021-01-03", 2020, 53, "2020-12-28"},
      {"2023-01-01", 2022, 52, "2022-12-26"},  // a Sunday
      {"2024-02-29", 2024, 9, "2024-02-26"},
      {"2026-12-31", 2026, 53, "2026-12-28"},
  };
  for (const Case& c : cases) {
    const IsoWeek w = isoWeek(c.day);
    EXPECT_EQ(w.year, c.year) << c.day;
    EXPECT_EQ(w.week, c.week) << c.day;
    EXPECT_EQ(weekMonday(w), c.monday) << c.day;
  }
  EXPECT_EQ(weekName(isoWeek("2026-03-03")), "2026-S10");
  EXPECT_EQ(weekName(isoWeek("2027-01-01")), "2026-S53");
  EXPECT_EQ(weekName(previousWeek(isoWeek("2026-01-01"))), "2025-S52");
  EXPECT_EQ(weekName(previousWeek(isoWeek("2027-01-05"))), "2026-S53");
  EXPECT_EQ(weekName(isoWeek("2025-12-29")), "2026-S01");
}

class DayPages : public ::testing::Test {
 protected:
  void SetUp() override { test::useFixedZone(); }
  std::string file(const std::string& name) { return dir.file(name); }
  void recording(const std::string& name, const Time& modified) { test::writeRecording(file(name), modified); }
  // Across a year end: Wednesday 2025-12-31 (week 1 of 2026) with journals
  // and a summary, Thursday 2026-01-01 with a recording only, Sunday
  // 2025-12-28 (week 52 of 2025) with an activity journal alone, and a day
  // of another user.
  void days() {
    writeAll(file("Zé 2025-12-31 atividade.txt"),
             "09:00:00\tEXCEL\tplanilha\n09:05:00\t(no ar)\n09:10:00\tchrome\t<i>notícias</i>\n"
             "09:15:00\t(no ar)\n09:20:00\tWINWORD\tcarta\n09:25:00\tnotepad\tnotas\n09:26:00\t(app fechado)\n");
    writeAll(file("Zé 2025-12-31 resumo.txt"),
             "Resumo de 2025-12-31, em minutos\ngravando\t26\npausado\t3\ndesligado\t0\nsem uso\t0\n"
             "parado por outro motivo\t0\napp fechado ou computador desligado\t0\natualizado às 09:26\n");
    recording("Zé 2026-01-01 10-00-00.mkv", at(2026, 1, 1, 10, 30));
    writeAll(file("Zé 2025-12-28 atividade.txt"),
             "20:00:00\tchrome\tvídeo\n20:05:00\t(no ar)\n20:07:00\t(pausado pela pessoa)\n20:10:00\t(app fechado)\n");
    writeAll(file("Ana 2025-12-30 atividade.txt"), "09:00:00\tchrome\tx\n");
    writeAll(file("Zé 2025-12-30 relatório.html"), "");  // not a day of its own
  }

  TempDir dir;
  LogCapture log;
  FakeClock clock{at(2026, 1, 2, 12, 0)};
};

TEST_F(DayPages, TheIndexRowsFromTheFolder) {
  days();
  const std::vector<DaySummary> d = summarizeDays(dir.path(), "Zé", clock.now(), nullptr).value();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].day, "2025-12-28");
  EXPECT_TRUE(d[0].journals);
  EXPECT_EQ(d[0].minutes[0], 7);  // counted from the journal: no summary
  EXPECT_EQ(d[0].minutes[1], 3);
  EXPECT_EQ(d[0].minutes[5], 1440 - 10);
  EXPECT_EQ(d[0].recordings, 0u);
  EXPECT_EQ(d[1].day, "2025-12-31");
  EXPECT_EQ(d[1].minutes[0], 26);  // the summary's
  EXPECT_EQ(d[1].minutes[1], 3);
  ASSERT_EQ(d[1].programs.size(), 4u);
  EXPECT_EQ(d[1].programs[0].name, "EXCEL");
  EXPECT_EQ(d[1].programs[0].seconds, 600);
  EXPECT_EQ(d[1].programs[3].name, "notepad");
  EXPECT_EQ(d[2].day, "2026-01-01");  // a day with a recording only
  EXPECT_FALSE(d[2].journals);
  EXPECT_EQ(d[2].recordings, 1u);
  EXPECT_EQ(d[2].recordedSeconds, 1800);

  const Written w = writeIndex(dir.path(), "Zé", clock);
  ASSERT_FALSE(w.error) << w.error.message();
  EXPECT_EQ(w.path, file("Zé relatórios.html"));
  const std::string page = readAll(w.path);
  // The newest first, in two weeks: 2026-S01 holds the last days of 2025.
  const size_t week1 = page.find("data-semana=\"2026-S01\""), jan1 = page.find("data-dia=\"2026-01-01\""),
               dec31 = page.find("data-dia=\"2025-12-31\""), week52 = page.find("data-semana=\"2025-S52\""),
               dec28 = page.find("data-dia=\"2025-12-28\"");
  ASSERT_NE(dec28, std::string::npos);
  EXPECT_LT(week1, jan1);
  EXPECT_LT(jan1, dec31);
  EXPECT_LT(dec31, week52);
  EXPECT_LT(week52, dec28);
  EXPECT_NE(page.find("Semana 1 <small>de 29/12/2025 a 04/01/2026</small>"), std::string::npos);
  EXPECT_NE(page.find("<bdi>EXCEL</bdi> 10 min · <bdi>chrome</bdi> 10 min · <bdi>WINWORD</bdi> 5 min</td>"), std::string::npos);
  EXPECT_NE(page.find("sem diários"), std::string::npos);
  EXPECT_EQ(page.find("Ana"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  // Every day's report, made when it was missing.
  for (const char* day : {"2025-12-28", "2025-12-31", "2026-01-01"}) {
    EXPECT_TRUE(fileExists(file(std::string("Zé ") + day + " relatório.html"))) << day;
    EXPECT_NE(page.find("href=\"Z%C3%A9%20" + std::string(day) + "%20relat%C3%B3rio.html\""), std::string::npos);
  }
  EXPECT_NE(page.find("<td><a href=\"Z%C3%A9%202025-12-31%20relat%C3%B3rio.html\">relatório do dia</a></td>"),
            std::string::npos);
  // Made a few at a time: a day still without one has no link.
  ASSERT_FALSE(removeFile(file("Zé 2025-12-28 relatório.html")));
  ASSERT_FALSE(removeFile(file("Zé 2025-12-31 relatório.html")));
  ASSERT_FALSE(writeIndex(dir.path(), "Zé", clock, nullptr, 1).error);
  EXPECT_TRUE(fileExists(file("Zé 2025-12-31 relatório.html")));
  EXPECT_FALSE(fileExists(file("Zé 2025-12-28 relatório.html")));
  const std::string later = readAll(w.path);
  EXPECT_EQ(later.find("href=\"Z%C3%A9%202025-12-28%20relat%C3%B3rio.html\""), std::string::npos);
  EXPECT_NE(later.find("ainda não feito"), std::string::npos);
  // An empty folder.
  TempDir empty;
  EXPECT_NE(renderIndex("Zé", "agora", summarizeDays(empty.path(), "Zé", clock.now(), nullptr).value(), {}, {})
                .find("Nenhum dia com diários ou gravações nesta pasta."),
            std::string::npos);
}

TEST_F(DayPages, APastDayComesFromTheCacheAndTodayIsReadAgain) {
  days();
  SummaryCache cache;
  (void)summarizeDays(dir.path(), "Zé", clock.now(), &cache);
  // Out of time: nothing.
  EXPECT_FALSE(summarizeDays(dir.path(), "Zé", clock.now(), &cache, [] { return false; }));
  EXPECT_TRUE(writeIndex(dir.path(), "Zé", clock, &cache, 0, clock.monotonic()).error);
  EXPECT_FALSE(fileExists(file("Zé relatórios.html")));
  writeAll(file("Zé 2025-12-31 resumo.txt"), "gravando\t999\n");
  writeAll(file("Zé 2026-01-02 atividade.txt"), "09:00:00\tnotepad\ta\n");
  const std::vector<DaySummary> d = summarizeDays(dir.path(), "Zé", clock.now(), &cache).value();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[1].minutes[0], 26);
  EXPECT_EQ(d[3].programs.at(0).seconds, 300);  // today, up to 09:05 as the heartbeats allow
}

TEST_F(DayPages, TheWeekPageSideBySide) {
  days();
  const Written w = writeWeek(dir.path(), "Zé", isoWeek("2025-12-31"), clock);
  ASSERT_FALSE(w.error) << w.error.message();
  EXPECT_EQ(w.path, file("Zé 2026-S01 semana.html"));
  const std::string page = readAll(w.path);
  EXPECT_NE(page.find("<h1>Semana 1 de 2026</h1><p class=\"sub\">de 29/12/2025 a 04/01/2026"), std::string::npos);
  for (const char* day : {"2025-12-29", "2025-12-30", "2025-12-31", "2026-01-01", "2026-01-02", "2026-01-03",
                          "2026-01-04"}) {
    EXPECT_NE(page.find(std::string("<tr class=\"dia\" data-dia=\"") + day), std::string::npos) << day;
  }
  EXPECT_EQ(page.find("2025-12-28"), std::string::npos);
  EXPECT_NE(page.find("<li data-total=\"gravado\">Tempo gravado<b>30 min</b>"), std::string::npos);
  EXPECT_NE(page.find("<li data-total=\"gravando\">gravando<b>26 min</b>"), std::string::npos);
  EXPECT_NE(page.find("data-programa=\"EXCEL\""), std::string::npos);
  EXPECT_NE(page.find("data-programa=\"chrome\""), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // The day with a recording plays it from its start; the others link none.
  EXPECT_NE(page.find("<a class=\"momento\" href=\"gravador-tavu:Z%C3%A9%202026-01-01%2010-00-00.mkv?t=0\">primeira "
                      "gravação às 10:00</a>"),
            std::string::npos);
  EXPECT_EQ(page.find("gravador-tavu:", page.find("gravador-tavu:") + 1), std::string::npos);
  EXPECT_TRUE(fileExists(file("Zé 2026-01-01 relatório.html")));
  EXPECT_FALSE(fileExists(file("Zé 2026-01-02 relatório.html")));
}

TEST_F(DayPages, AfterAnEraseThePagesOfTheDayShowItNoMore) {
  days();
  ASSERT_FALSE(writeWeek(dir.path(), "Zé", isoWeek("2025-12-31"), clock).error);
  ASSERT_FALSE(writeIndex(dir.path(), "Zé", clock).error);
  ASSERT_FALSE(writeSearch(dir.path(), "Zé", "planilha", clock).error);
  ASSERT_FALSE(writeExport(dir.path(), "Zé", "2025-12-01", "2025-12-31", clock.now()).error);
  ASSERT_FALSE(writeExport(dir.path(), "Zé", "2025-12-01", "2025-12-30", clock.now()).error);
  const std::string untouched = readAll(file("Zé 2025-12-01 a 2025-12-30 atividade.csv"));
  ASSERT_NE(readAll(file("Zé 2025-12-01 a 2025-12-31 atividade.csv")).find("planilha"), std::string::npos);
  // The erase took the spreadsheet's ten minutes out of the journal.
  writeAll(file("Zé 2025-12-31 atividade.txt"), "09:10:00\tchrome\tnotícias\n09:12:00\t(app fechado)\n");
  EXPECT_TRUE(remakeDayPages(dir.path(), "Zé", "2025-12-31", clock));
  EXPECT_FALSE(fileExists(file("Zé procura.html")));
  EXPECT_EQ(readAll(file("Zé 2026-S01 semana.html")).find("EXCEL"), std::string::npos);
  EXPECT_EQ(readAll(file("Zé relatórios.html")).find("EXCEL"), std::string::npos);
  const std::string csv = readAll(file("Zé 2025-12-01 a 2025-12-31 atividade.csv"));
  EXPECT_EQ(csv.find("planilha"), std::string::npos);
  EXPECT_NE(csv.find("31/12/2025;09:10:00;09:12:00;120;gravando;chrome;notícias"), std::string::npos);
  EXPECT_EQ(readAll(file("Zé 2025-12-01 a 2025-12-30 atividade.csv")), untouched);
}

TEST_F(DayPages, TheWeekGoneByOnTheFirstPassOfANewWeek) {
  days();
  test::FakePlatform platform;
  FolderPages pages(platform, clock, [this] { return dir.path(); }, "Zé", {});
  // The first pass: the week before this one has days and no page yet.
  pages.pass();
  EXPECT_TRUE(fileExists(file("Zé 2025-S52 semana.html")));
  EXPECT_FALSE(fileExists(file("Zé 2026-S01 semana.html")));
  ASSERT_FALSE(removeFile(file("Zé 2025-S52 semana.html")));
  clock.set(at(2026, 1, 4, 23, 59));  // still the same week
  pages.pass();
  EXPECT_FALSE(fileExists(file("Zé 2025-S52 semana.html")));
  clock.set(at(2026, 1, 5, 0, 1));  // Monday
  pages.pass();
  EXPECT_TRUE(fileExists(file("Zé 2026-S01 semana.html")));
  EXPECT_TRUE(log.contains("fazendo a página da semana 2026-S01"));
  EXPECT_TRUE(platform.browsed().empty());

  // A program started later in a week whose previous page exists does not
  // write it again; one without days gets none.
  FolderPages later(platform, clock, [this] { return dir.path(); }, "Zé", {});
  writeAll(file("Zé 2026-S01 semana.html"), "antiga");
  later.pass();
  EXPECT_EQ(readAll(file("Zé 2026-S01 semana.html")), "antiga");
  FolderPages nobody(platform, clock, [this] { return dir.path(); }, "Ninguém", {});
  nobody.pass();
  EXPECT_FALSE(fileExists(file("Ninguém 2026-S01 semana.html")));
}

TEST_F(DayPages, TheTrayItemsMakeTheirPagesAndOpenThem) {
  days();
  test::FakePlatform platform;
  std::vector<std::optional<std::string>> answers = {std::string("NOTÍCIAS"), std::nullopt};
  size_t asked = 0;
  FolderPages pages(platform, clock, [this] { return dir.path(); }, "Zé", [&]() { return answers.at(asked++); });
  pages.showWeek();
  pages.waitShown();
  EXPECT_EQ(platform.browsed(), std::vector<std::string>{file("Zé 2026-S01 semana.html")});
  pages.search();
  pages.waitShown();
  ASSERT_EQ(platform.browsed().size(), 2u);
  EXPECT_EQ(platform.browsed()[1], file("Zé procura.html"));
  EXPECT_NE(readAll(file("Zé procura.html")).find("&lt;i&gt;<mark>notícias</mark>&lt;/i&gt;"), std::string::npos);
  pages.search();  // cancelled
  pages.waitShown();
  EXPECT_EQ(platform.browsed().size(), 2u);
  EXPECT_TRUE(log.contains("procura cancelada"));
  EXPECT_TRUE(platform.boxes.empty());

  FolderPages nowhere(platform, clock, [this] { return joinPath(dir.path(), "não existe"); }, "Zé", [] { return std::string("x"); });
  nowhere.search();
  nowhere.waitShown();
  ASSERT_EQ(platform.waitBoxes(1), 1u);
  EXPECT_EQ(platform.boxes[0].first.rfind("Não foi possível fazer a procura.\n\n", 0), 0u);
}

}  // namespace
}  // namespace gt::report
