// The search's index of the days gone by: kept files that give the search
// what the journals give it, made again whenever the journals change or a
// file cannot be read, never kept for today, and removed by the erase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "fakes.h"
#include "report/search.h"
#include "report/search_index.h"

namespace gt::report {
namespace {

using test::at;
using test::readAll;
using test::TempDir;
using test::writeAll;

// What a page shows of a hit.
std::string shown(const SearchResults& r) {
  std::string out = fmt::format("{} dias, {} mais\n", r.days, r.more);
  for (const SearchHit& h : r.hits) {
    out += fmt::format("{} {}-{} [{}] [{}] {} {} {} {}\n", h.day, h.start, h.end, h.program, h.title,
                       h.onScreen ? "tela:" + h.words : "", h.recording, h.offset, h.recordingRemoved);
  }
  return out;
}

class KeptIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useFixedZone();
    writeAll(file("Zé 2026-03-02 atividade.txt"),
             "09:00:00\tEXCEL\tOrçamento 2026.xlsx - Excel\n"
             "09:10:00\tchrome\tContrato X - Google Docs\n"
             "09:33:00\t(app fechado)\n");
    writeAll(file("Zé 2026-03-02 texto.txt"),
             "09:06:00\tZé 2026-03-02 09-05-00.mkv\t60\tcontrato velho\n"
             "lixo\n"
             "09:07:00\tZé 2026-03-02 09-05-00.mkv\t120\tnada\n"
             "09:20:00\tZé 2026-03-02 09-05-00.mkv\t900\tÚltimo CONTRATO do dia\n");
    writeAll(file("Zé 2026-03-03 atividade.txt"), "08:00:00\tnotepad\tcontrato novo\n08:02:30\t(app fechado)\n");
    test::writeRecording(file("Zé 2026-03-02 09-05-00.mkv"), at(2026, 3, 2, 9, 30));
    // Today, still growing.
    writeAll(file("Zé 2026-03-04 atividade.txt"), "11:00:00\tchrome\tcontrato de hoje\n");
  }
  void TearDown() override { closeLog(); }
  std::string file(const std::string& name) { return dir.file(name); }
  SearchResults search(const std::string& query, bool kept = true, size_t maxHits = kMaxHits) {
    return searchFolder(dir.path(), "Zé", query, now, maxHits, kept ? index : "");
  }

  TempDir dir;
  const std::string index = dir.file("índice");
  const Time now = at(2026, 3, 4, 12, 0);
};

TEST_F(KeptIndex, GivesWhatTheJournalsGiveAndIsKeptForTheDaysGoneByOnly) {
  for (const char* query : {"contrato", "ORCAMENTO", "excel", "ultimo contrato", "nada", "lixo", "ausente"}) {
    const std::string fromJournals = shown(search(query, false));
    EXPECT_EQ(shown(search(query)), fromJournals) << query << ", as it made the index";
    EXPECT_EQ(shown(search(query)), fromJournals) << query << ", from the kept index";
  }
  // The bound counts titles and text together, from the index as from the journals.
  EXPECT_EQ(shown(search("contrato", true, 4)), shown(search("contrato", false, 4)));
  EXPECT_TRUE(fileExists(dayIndexPath(index, "Zé", "2026-03-02")));
  EXPECT_TRUE(fileExists(dayIndexPath(index, "Zé", "2026-03-03")));
  EXPECT_FALSE(fileExists(dayIndexPath(index, "Zé", "2026-03-04")));
  EXPECT_EQ(search("contrato").hits.front().title, "contrato de hoje");
}

// A journal that changed (appended, rewritten by an erase, a day before it
// written afterwards) makes its day's index again; so does a file that
// cannot be read. A kept index whose stamp is still the journals' is read
// instead of them.
TEST_F(KeptIndex, FollowsTheJournalsAndMakesAFileOutOfFormAgain) {
  ASSERT_EQ(search("planilha").hits.size(), 0u);
  writeAll(file("Zé 2026-03-02 atividade.txt"),
           readAll(file("Zé 2026-03-02 atividade.txt")) + "09:40:00\tEXCEL\tPlanilha nova\n09:41:00\t(app fechado)\n");
  EXPECT_EQ(search("planilha").hits.size(), 1u);
  writeAll(file("Zé 2026-03-02 texto.txt"), "09:06:00\tZé 2026-03-02 09-05-00.mkv\t60\toutra coisa\n");
  EXPECT_EQ(search("velho").hits.size(), 0u);
  EXPECT_EQ(search("outra coisa").hits.size(), 1u);

  const std::string path = dayIndexPath(index, "Zé", "2026-03-03");
  const std::string good = readAll(path);
  for (const std::string& bad : {std::string(), good.substr(0, good.size() / 2), std::string("lixo\n")}) {
    writeAll(path, bad);
    EXPECT_EQ(search("contrato novo").hits.size(), 1u);
    EXPECT_EQ(readAll(path), good);
  }

  // Another window in the kept file, its stamp left as it was.
  std::string planted = good;
  const size_t title = planted.find("contrato novo");
  ASSERT_NE(title, std::string::npos);
  planted.replace(planted.find("contrato novo", title + 1), 13, "contrato azul");
  writeAll(path, planted);
  EXPECT_EQ(search("contrato azul").hits.size(), 1u);

  // A day whose journals were removed keeps no index; another user's stay.
  writeAll(dayIndexPath(index, "Zé Maria", "2026-03-03"), "x");
  ASSERT_FALSE(removeFile(file("Zé 2026-03-02 atividade.txt")));
  ASSERT_FALSE(removeFile(file("Zé 2026-03-02 texto.txt")));
  EXPECT_EQ(search("velho").hits.size(), 0u);
  EXPECT_FALSE(fileExists(dayIndexPath(index, "Zé", "2026-03-02")));
  EXPECT_TRUE(fileExists(dayIndexPath(index, "Zé Maria", "2026-03-03")));
}

// Journals that change while a day's index is being made (an erase
// rewriting them beside the search) leave no index behind: it may hold what
// the erase took out, under a stamp the erase never saw. Here the journals
// are listed, then rewritten, before the index is made from the listing.
TEST_F(KeptIndex, AnIndexWhoseJournalsChangedWhileItWasMadeIsNotKept) {
  const JournalListing listed = listJournals(dir.path());
  writeAll(file("Zé 2026-03-02 texto.txt"), "09:06:00\tZé 2026-03-02 09-05-00.mkv\t60\toutra coisa\n");
  const DayIndex made = dayIndex(index, dir.path(), "Zé", "2026-03-02", now, listed);
  EXPECT_NE(made.text.find("outra coisa"), std::string::npos);
  EXPECT_FALSE(fileExists(dayIndexPath(index, "Zé", "2026-03-02")));
  // Made from what is there now, and kept by the next search.
  EXPECT_EQ(search("outra coisa").hits.size(), 1u);
  EXPECT_EQ(search("velho").hits.size(), 0u);
  EXPECT_TRUE(fileExists(dayIndexPath(index, "Zé", "2026-03-02")));
}

TEST(DayIndexFile, ComesBackAsItWasAndRefusesWhatIsOutOfForm) {
  DayIndex d;
  d.windows = {{"EXCEL", "Orçamento\t2026", "excel", "orcamento 2026"}, {"", "", "", ""}};
  d.spans = {{100, 200, 0}, {200, 86400, 1}};
  d.text = "contrato velho\n\nnada\n";
  const std::string bytes = encodeDayIndex("pasta|1:2|-|3:4", d);
  const std::optional<DayIndex> back = decodeDayIndex(bytes, "pasta|1:2|-|3:4");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->windows.size(), 2u);
  EXPECT_EQ(back->windows[0].title, "Orçamento 2026");  // a field never holds the file's separators
  EXPECT_EQ(back->windows[0].foldedTitle, "orcamento 2026");
  ASSERT_EQ(back->spans.size(), 2u);
  EXPECT_EQ(back->spans[1].start, 200);
  EXPECT_EQ(back->spans[1].end, 86400);
  EXPECT_EQ(back->spans[1].window, 1u);
  EXPECT_EQ(back->text, d.text);

  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string b = bytes;
    b.replace(b.find(from), from.size(), to);
    return b;
  };
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"another stamp", bytes},
      {"cut in the text", bytes.substr(0, bytes.size() - 3)},
      {"cut in the windows", bytes.substr(0, bytes.find("EXCEL") + 3)},
      {"a span past the day", replaced("200 86400 1", "200 86401 1")},
      {"a span of no window", replaced("200 86400 1", "200 86400 2")},
      {"a span ending before it starts", replaced("100 200 0", "200 100 0")},
      {"a count no file can hold", replaced("\n2 2 ", "\n99999999999999 2 ")},
      {"a count that is no number", replaced("\n2 2 ", "\n2x 2 ")},
      {"text without its last line feed", bytes.substr(0, bytes.size() - 1) + "x"},
      {"another version", replaced("procura 1", "procura 2")},
  };
  for (const auto& [why, b] : bad) {
    EXPECT_FALSE(decodeDayIndex(b, why == "another stamp" ? "pasta|1:2|-|3:5" : "pasta|1:2|-|3:4")) << why;
  }
}

TEST(DayIndexFile, TheEraseRemovesTheDaysOfItsRangeOnly) {
  TempDir dir;
  const std::vector<std::string> days = {"2026-02-27", "2026-02-28", "2026-03-01", "2026-03-02"};
  for (const std::string& day : days) writeAll(dayIndexPath(dir.path(), "Zé", day), "x");
  writeAll(dayIndexPath(dir.path(), "Ana", "2026-03-01"), "x");
  EXPECT_FALSE(forgetDayIndexes(dir.path(), "Zé", "2026-02-28", "2026-03-01"));
  EXPECT_TRUE(fileExists(dayIndexPath(dir.path(), "Zé", "2026-02-27")));
  EXPECT_FALSE(fileExists(dayIndexPath(dir.path(), "Zé", "2026-02-28")));
  EXPECT_FALSE(fileExists(dayIndexPath(dir.path(), "Zé", "2026-03-01")));
  EXPECT_TRUE(fileExists(dayIndexPath(dir.path(), "Zé", "2026-03-02")));
  EXPECT_TRUE(fileExists(dayIndexPath(dir.path(), "Ana", "2026-03-01")));
  EXPECT_FALSE(forgetDayIndexes(dir.path(), "Zé", "2026-03-05", "2026-03-06"));  // nothing kept: no error
  EXPECT_TRUE(forgetDayIndexes(dir.path(), "Zé", "ontem", "2026-03-06"));
}

}  // namespace
}  // namespace gt::report
