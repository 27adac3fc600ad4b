// Erasing a moment: the ranges the three items mean, and the journals
// rewritten without the range, every other line kept byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "fakes.h"
#include "journals/erase_journals.h"
#include "recorder/erase.h"
#include "app/erase_job.h"
#include "text/erase_text.h"

namespace gt {
namespace {

using test::at;

TEST(EraseRange, EachItemMeansItsStretchUpToNow) {
  struct row {
    EraseChoice choice;
    Time now, from;
  };
  const row rows[] = {
      {EraseChoice::Last15Minutes, at(2026, 3, 4, 10, 7, 30), at(2026, 3, 4, 9, 52, 30)},
      {EraseChoice::LastHour, at(2026, 3, 4, 10, 7, 30), at(2026, 3, 4, 9, 7, 30)},
      // Just after midnight the last hour reaches into the day before, and
      // all of today is half a minute.
      {EraseChoice::LastHour, at(2026, 3, 5, 0, 20, 0), at(2026, 3, 4, 23, 20, 0)},
      {EraseChoice::Today, at(2026, 3, 5, 0, 0, 30), at(2026, 3, 5, 0, 0, 0)},
      {EraseChoice::Today, at(2026, 3, 4, 18, 45, 12), at(2026, 3, 4, 0, 0, 0)},
  };
  for (const row& r : rows) {
    const EraseRange range = eraseRangeFor(r.choice, r.now);
    EXPECT_TRUE(sameInstant(range.from, r.from)) << eraseChoiceText(r.choice) << " at " << formatClock(r.now);
    EXPECT_TRUE(sameInstant(range.to, r.now));
  }
}

// The intent written before an erase reads back as the same job; anything
// else in its place is no job.
TEST(EraseJob, TheIntentReadsBackAndNothingElseDoes) {
  const EraseJob job{EraseChoice::LastHour, addNanos(at(2026, 3, 4, 9, 7, 30), 123456789),
                     at(2026, 3, 4, 10, 7, 31), "ana maria", {"C:\\Gravações \"novas\"", "D:\\antigas"}};
  const std::optional<EraseJob> back = parseEraseJob(eraseJobText(job));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->choice, job.choice);
  EXPECT_EQ(back->from.unixNanos(), job.from.unixNanos());
  EXPECT_EQ(back->to.unixNanos(), job.to.unixNanos());
  EXPECT_EQ(back->user, job.user);
  EXPECT_EQ(back->folders, job.folders);
  const std::string good = eraseJobText(job);
  for (const std::string& bad : {std::string(""), std::string("{}"), good.substr(0, good.size() / 2),
                                 std::string("{\"escolha\":\"hoje\",\"de\":\"2\",\"ate\":\"1\",\"usuario\":\"a\","
                                             "\"pastas\":[\"p\"]}"),
                                 std::string("{\"escolha\":\"ontem\",\"de\":\"1\",\"ate\":\"2\",\"usuario\":\"a\","
                                             "\"pastas\":[\"p\"]}"),
                                 std::string("{\"escolha\":\"hoje\",\"de\":\"1\",\"ate\":\"2\",\"usuario\":\"a\","
                                             "\"pastas\":[]}")}) {
    EXPECT_FALSE(parseEraseJob(bad)) << bad;
  }
}

constexpr const char* kActivity =
    "08:59:00\t(app aberto, versão 1.5.0)\n"
    "09:00:00\tnotepad\tcarta.txt - Bloco de notas\n"
    "09:50:12\tmsedge\tBanco - conta corrente\n"
    "09:55:00\t(no ar)\n"
    "10:02:00\tnotepad\tcarta.txt - Bloco de notas\n"
    "uma linha sem hora\n"
    "10:07:30\t(parado enquanto apaga o que a pessoa pediu)\n";

TEST(EraseJournals, TheActivityKeepsTheLinesOutsideByteForByteAndMarksTheGap) {
  const std::string kept =
      withoutRange(kActivity, "2026-03-04", at(2026, 3, 4, 9, 50, 0), at(2026, 3, 4, 10, 7, 31), kErasedLine);
  EXPECT_EQ(kept,
            "08:59:00\t(app aberto, versão 1.5.0)\n"
            "09:00:00\tnotepad\tcarta.txt - Bloco de notas\n"
            "09:50:00\t(apagado pela pessoa)\n"
            "uma linha sem hora\n");
  // Without a marker; and a range on another day changes nothing.
  EXPECT_EQ(withoutRange(kActivity, "2026-03-04", at(2026, 3, 4, 0, 0, 0), at(2026, 3, 4, 23, 0, 0)),
            "uma linha sem hora\n");
  EXPECT_EQ(withoutRange(kActivity, "2026-03-04", at(2026, 3, 5, 9, 0, 0), at(2026, 3, 5, 10, 0, 0), kErasedLine),
            kActivity);
}

TEST(EraseJournals, ClicksGoAndATypingPeriodThatRunsIntoTheRangeEndsWhereItBegins) {
  const std::string clicks =
      "09:40:00.1\tclique esquerdo\t0.500\t0.250\n"
      "09:48:10.0\tdigitou\taté 09:52:03.4\n"
      "09:49:00.0\tdigitou\taté 09:49:30.0\n"
      "09:50:00.0\tclique direito\tfora da tela gravada\n"
      "09:58:00.5\tdigitou\taté 10:01:00.0\n"
      "10:20:00.0\tclique esquerdo\t0.100\t0.900\n";
  EXPECT_EQ(withoutRange(clicks, "2026-03-04", at(2026, 3, 4, 9, 50, 0), at(2026, 3, 4, 10, 7, 30)),
            "09:40:00.1\tclique esquerdo\t0.500\t0.250\n"
            "09:48:10.0\tdigitou\taté 09:50:00.0\n"
            "09:49:00.0\tdigitou\taté 09:49:30.0\n"
            "10:20:00.0\tclique esquerdo\t0.100\t0.900\n");
  // A period begun before midnight that ends after it, into a range of the
  // new day's first minutes.
  EXPECT_EQ(withoutRange("23:59:58.0\tdigitou\taté 00:00:20.0\n", "2026-03-04", at(2026, 3, 5, 0, 0, 10),
                         at(2026, 3, 5, 0, 5, 0)),
            "23:59:58.0\tdigitou\taté 00:00:10.0\n");
}

TEST(EraseJournals, EveryDayTheRangeTouchesIsRewrittenAndAFileWithNothingLeftGoes) {
  test::TempDir dir;
  const std::string before = dir.file("ana 2026-03-04 atividade.txt");
  const std::string after = dir.file("ana 2026-03-05 atividade.txt");
  const std::string clicks = dir.file("ana 2026-03-05 cliques e teclado.txt");
  const std::string other = dir.file("bia 2026-03-05 atividade.txt");
  test::writeAll(before, "23:00:00\tnotepad\tcarta\n23:30:00\tmsedge\tBanco\n");
  test::writeAll(after, "00:00:00\tmsedge\tBanco\n00:15:00\t(no ar)\n");
  test::writeAll(clicks, "00:01:00.0\tclique esquerdo\t0.500\t0.500\n");
  test::writeAll(other, "00:00:00\tmsedge\tBanco\n");
  ASSERT_FALSE(eraseJournals(dir.path(), "ana", at(2026, 3, 4, 23, 20, 0), at(2026, 3, 5, 0, 20, 0), true));
  EXPECT_EQ(test::readAll(before), "23:00:00\tnotepad\tcarta\n23:20:00\t(apagado pela pessoa)\n");
  EXPECT_FALSE(fileExists(after));
  EXPECT_FALSE(fileExists(clicks));
  EXPECT_EQ(test::readAll(other), "00:00:00\tmsedge\tBanco\n");
  EXPECT_FALSE(fileExists(before + ".novo"));
}

TEST(EraseText, TheRangesLinesGoOnEveryDayItTouchesAndTheOthersStayByteForByte) {
  test::TempDir dir;
  const std::string before = dir.file("ana 2026-03-04 texto.txt");
  const std::string after = dir.file("ana 2026-03-05 texto.txt");
  const std::string other = dir.file("bia 2026-03-05 texto.txt");
  const std::string kept =
      "23:00:00\tana 2026-03-04 22-45-00.mkv\t900\tCliente: Padaria\n"
      "linha sem hora\n";
  test::writeAll(before, kept + "23:20:00\tana 2026-03-04 23-15-00.mkv\t300\tsenha do banco\n");
  test::writeAll(after, "00:10:00\tana 2026-03-05 00-00-00.mkv\t600\textrato\n");
  test::writeAll(other, "00:10:00\tbia 2026-03-05 00-00-00.mkv\t600\textrato\n");
  ASSERT_FALSE(text::eraseText(dir.path(), "ana", at(2026, 3, 4, 23, 20, 0), at(2026, 3, 5, 0, 20, 0)));
  EXPECT_EQ(test::readAll(before), kept);  // no marker: the activity journal says what was erased
  EXPECT_FALSE(fileExists(after));
  EXPECT_EQ(test::readAll(other), "00:10:00\tbia 2026-03-05 00-00-00.mkv\t600\textrato\n");
  // Nothing to erase, or no journal at all, is no failure.
  EXPECT_FALSE(text::eraseText(dir.path(), "ana", at(2026, 3, 1, 8, 0, 0), at(2026, 3, 1, 9, 0, 0)));
}

}  // namespace
}  // namespace gt
