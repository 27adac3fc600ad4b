#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "journals/activity.h"
#include "fakes.h"
#include "base/files.h"
#include "base/task.h"
#include "base/utf.h"

namespace gt {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using test::at;
using test::FakeClock;
using test::FakeProbes;
using test::LogCapture;
using test::readAll;
using test::TempDir;

TEST(ActivityText, CleanKeepsOneLineOfValidUtf8) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Documento\tsem título", "Documento sem título"},
      {"linha 1\r\nlinha 2\n", "linha 1  linha 2"},
      {"\u00a0\u3000 espaços \u2003", "espaços"},
      {"😀 rindo", "😀 rindo"},
      {"ruim \xff\xfe fim", "ruim \uFFFD\uFFFD fim"},
      {"", ""},
      {" \t\n", ""},
      // Every other control character too: C0, DEL and C1.
      {std::string("a\x01" "b\x1b[31mc\x7f", 10), "a b [31mc"},
      {std::string("nul\0no meio", 11), "nul no meio"},
      {"x\u0085y\u009fz", "x y z"},
  };
  for (const Case& c : cases) {
    const std::string got = clean(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_TRUE(isValidUtf8(got));
    for (const char ch : got) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << c.in;
  }
}

TEST(ActivityText, WindowTextIsBoundedInLength) {
  std::string title = "\u25cf ";
  for (int i = 0; i < 10000; ++i) title += "título ";
  const std::string text = windowText(std::string(5000, 'p'), title);
  const size_t tab = text.find('\t');
  ASSERT_NE(tab, std::string::npos);
  EXPECT_EQ(tab, 1024u);
  const std::string kept = text.substr(tab + 1);
  EXPECT_TRUE(isValidUtf8(kept));
  EXPECT_EQ(kept.rfind("título título", 0), 0u);
  EXPECT_LT(kept.size(), 4096u * 4);
  EXPECT_GT(kept.size(), 4096u);
}

TEST(ActivityText, LeadingSymbolsAndSpacesGoFromTitles) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\u25cf Gravando - Teams", "Gravando - Teams"},  // black circle, category So
      {"😀 (3) Conversa", "(3) Conversa"},
      {"🔴📞  Chamada", "Chamada"},
      {"\u2022 Lista", "\u2022 Lista"},  // a bullet is Po: it stays
      {"(1) Caixa de entrada", "(1) Caixa de entrada"},
      {"Título ● no meio", "Título ● no meio"},
      {"● 😀", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutLeadingSymbols(c.in), c.out) << c.in;
}

class Journal : public ::testing::Test {
 protected:
  std::string file(const std::string& day = "2026-03-03") { return dir.file("Zé " + day + " atividade.txt"); }
  ActivityJournal journal() { return ActivityJournal(ActivityLog{dir.path(), "Zé"}, clock, probes); }
  // One pass a second for n seconds.
  void passes(ActivityJournal& j, int n, bool recording, const std::string& reason) {
    for (int i = 0; i < n; ++i) {
      clock.advance(seconds(1));
      j.pass(recording, reason);
    }
  }

  TempDir dir;
  FakeClock clock{at(2026, 3, 3, 9, 0, 0)};
  FakeProbes probes;
  LogCapture log;
};

TEST_F(Journal, OpeningLineOnceThenTheWindowAndTheHeartbeat) {
  probes.setWindow("notepad", "\u25cf Sem título - Bloco de notas");
  ActivityJournal j = journal();
  j.open();
  // The Recorder's first reason is the opening text itself: never again.
  j.pass(false, "(app aberto, versão 1.5.0)");
  passes(j, 659, true, "");
  EXPECT_EQ(readAll(file()),
            "09:00:00\t(app aberto, versão 1.5.0)\n"
            "09:00:01\tnotepad\tSem título - Bloco de notas\n"
            "09:05:00\t(no ar)\n"
            "09:10:00\t(no ar)\n");
}

TEST_F(Journal, ReasonsWhileNotRecordingAndTheWindowAgainAfterThem) {
  probes.setWindow("chrome", "Caixa de entrada");
  ActivityJournal j = journal();
  j.open();
  passes(j, 2, false, "(app aberto)");  // the default text is never written
  passes(j, 2, false, "(desligado)");
  passes(j, 1, true, "");
  passes(j, 1, false, "");  // between two runs: nothing
  passes(j, 1, true, "");   // the same window: nothing
  passes(j, 2, false, "(pausado pela pessoa até 03/03 10:00)");
  passes(j, 1, true, "");   // after a reason, the same window again
  probes.setWindow("", "");
  passes(j, 1, true, "");   // no foreground window: a lone tab
  EXPECT_EQ(readAll(file()),
            "09:00:00\t(app aberto, versão 1.5.0)\n"
            "09:00:03\t(desligado)\n"
            "09:00:05\tchrome\tCaixa de entrada\n"
            "09:00:08\t(pausado pela pessoa até 03/03 10:00)\n"
            "09:00:10\tchrome\tCaixa de entrada\n"
            "09:00:11\t\t\n");
}

TEST_F(Journal, TitlesWithBreaksTabsAndBadTextStayOnOneLine) {
  probes.setWindow(" \u25cf prog\tx ", "\U0001F600 a\tb\r\nc \xed\xa0\x80");
  ActivityJournal j = journal();
  j.open();
  passes(j, 1, true, "");
  const std::string text = readAll(file());
  EXPECT_TRUE(isValidUtf8(text));
  // Symbols go from the title only, never from the program name.
  EXPECT_EQ(text.substr(text.find('\n') + 1), "09:00:01\t\u25cf prog x\ta b  c \uFFFD\uFFFD\uFFFD\n");
}

TEST_F(Journal, LinesAroundMidnightLandInTheirOwnDays) {
  clock.set(at(2026, 3, 3, 23, 59, 58));
  probes.setWindow("a", "um");
  ActivityJournal j = journal();
  j.open();
  passes(j, 1, true, "");  // 23:59:59
  probes.setWindow("a", "dois");
  passes(j, 1, true, "");  // 00:00:00
  EXPECT_EQ(readAll(file("2026-03-03")), "23:59:58\t(app aberto, versão 1.5.0)\n23:59:59\ta\tum\n");
  EXPECT_EQ(readAll(file("2026-03-04")), "00:00:00\ta\tdois\n");
}

TEST_F(Journal, AnUnwritableFolderLogsEachAttemptOnceAndNeverRetries) {
  ActivityJournal j(ActivityLog{dir.file("sumiu"), "Zé"}, clock, probes);
  probes.setWindow("a", "um");
  j.open();
  passes(j, 30, true, "");  // one window for 30 s: one attempt
  passes(j, 1, false, "(desligado)");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& l : lines) EXPECT_EQ(l.rfind("não escreveu a atividade: ", 0), 0u) << l;
}

TEST_F(Journal, WriteUsesOneClockReadingForDayAndTime) {
  clock.set(at(2026, 3, 3, 23, 59, 59));
  ActivityLog{dir.path(), "Zé"}.write(clock, "(app fechado)");
  EXPECT_EQ(readAll(file()), "23:59:59\t(app fechado)\n");
}

// The journal looks at once when asked, as before a suspension.
TEST(JournalTask, APassOnDemandLooksAfterTheChange) {
  std::atomic<int> value{0}, seen{-1};
  std::atomic<bool> inPass{false}, release{false};
  Task task(systemClock());
  task.start([&](Task& t) {
    do {
      inPass = true;
      const int v = value.load();
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a slow pass
      seen = v;
      inPass = false;
    } while (t.sleep(std::chrono::hours(1)));
  });
  while (!inPass.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  value = 1;  // the pass under way has already looked
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  EXPECT_TRUE(task.passNow(seconds(5)));
  EXPECT_EQ(seen.load(), 1);
  releaser.join();
  value = 2;  // between passes
  EXPECT_TRUE(task.passNow(seconds(5)));
  EXPECT_EQ(seen.load(), 2);
  task.stop();
  EXPECT_FALSE(task.passNow(seconds(5)));
}

}  // namespace
}  // namespace gt
