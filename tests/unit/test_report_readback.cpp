// Reading the journals back for the daily report: the lines each journal
// takes, and the time each window and reason holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "journals/activity.h"
#include "report/readback.h"

namespace gt::report {
namespace {

constexpr int kNoon = 12 * 3600;

int clock(int h, int m, int s = 0) { return h * 3600 + m * 60 + s; }

TEST(ReportReadBack, ActivityLines) {
  using K = ActivityLine::Kind;
  struct Case {
    std::string line;
    bool valid;
    K kind = K::Reason;
    int second = 0;
    std::string a = "", b = "";  // program and title, or the text
  } cases[] = {
      {"10:00:00\tnotepad\tUntitled - Notepad", true, K::Window, clock(10, 0), "notepad", "Untitled - Notepad"},
      {"23:59:59\t\t", true, K::Window, clock(23, 59, 59), "", ""},
      {"00:00:00\tchrome\t", true, K::Window, 0, "chrome", ""},
      {"10:00:01\t(no ar)", true, K::Heartbeat, clock(10, 0, 1), "(no ar)"},
      {"10:00:02\t(app fechado)", true, K::Closing, clock(10, 0, 2), "(app fechado)"},
      {"10:00:02\t(app fechado pelo sistema)", true, K::Closing, clock(10, 0, 2), "(app fechado pelo sistema)"},
      {"10:00:03\t(pausado pela pessoa até 03/03 11:00)", true, K::Reason, clock(10, 0, 3),
       "(pausado pela pessoa até 03/03 11:00)"},
      // Reasons this program does not know yet are reasons all the same.
      {"10:00:04\t(tela bloqueada)", true, K::Reason, clock(10, 0, 4), "(tela bloqueada)"},
      {"10:00:05\t(app aberto, versão 1.5.0)", true, K::Reason, clock(10, 0, 5), "(app aberto, versão 1.5.0)"},
      {"25:61:99\tnotepad\tx", false},
      {"24:00:00\t(no ar)", false},
      {"10:60:00\t(no ar)", false},
      {"9:00:00\t(no ar)", false},
      {"10:00\tnotepad\tx", false},
      {"10:00:00.5\t(no ar)", false},
      {"10:00:00", false},
      {"10:00:00\t", false},
      {"10:00:00\tsem parênteses", false},
      {"10:00:00\t()", false},
      {"10:00:00\ta\tb\tc", false},
      {"10:00:00 notepad Untitled", false},
      // Control characters, as earlier versions wrote them in titles.
      {std::string("10:00:00\tnote\0pad\tx", 19), true, K::Window, clock(10, 0), std::string("note\0pad", 8), "x"},
      {"10:00:00\tnote\x1bpad\tx", true, K::Window, clock(10, 0), "note\x1bpad", "x"},
      {"10:00:00\tnotepad\t\xff\xfe", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const auto l = parseActivityLine(c.line);
    ASSERT_EQ(l.has_value(), c.valid) << c.line;
    if (!l) continue;
    EXPECT_EQ(l->kind, c.kind) << c.line;
    EXPECT_EQ(l->second, c.second) << c.line;
    if (c.kind == K::Window) {
      EXPECT_EQ(l->program, c.a) << c.line;
      EXPECT_EQ(l->title, c.b) << c.line;
    } else {
      EXPECT_EQ(l->text, c.a) << c.line;
    }
  }
}

TEST(ReportReadBack, InputLines) {
  using K = InputLine::Kind;
  struct Case {
    std::string line;
    bool valid;
    K kind = K::LeftClick;
    int tenth = 0;
    bool onScreen = false;
    double fx = 0, fy = 0;
    int until = 0;
  } cases[] = {
      {"14:03:07.4\tclique\t0.512\t0.233", true, K::LeftClick, clock(14, 3, 7) * 10 + 4, true, 0.512, 0.233},
      {"14:03:07.4\tclique direito\t1.000\t0.000", true, K::RightClick, clock(14, 3, 7) * 10 + 4, true, 1, 0},
      {"14:03:07.4\tclique\tfora da tela gravada", true, K::LeftClick, clock(14, 3, 7) * 10 + 4, false},
      // Beyond the edges: a click, but not on the picture.
      {"14:03:07.4\tclique\t1.200\t0.500", true, K::LeftClick, clock(14, 3, 7) * 10 + 4, false, 1.2, 0.5},
      {"14:03:07.4\tclique\t-0.010\t0.500", true, K::LeftClick, clock(14, 3, 7) * 10 + 4, false, -0.01, 0.5},
      {"14:03:09.0\tdigitou\taté 14:03:21.6", true, K::Typing, clock(14, 3, 9) * 10, false, 0, 0,
       clock(14, 3, 21) * 10 + 6},
      {"23:59:58.0\tdigitou\taté 00:00:03.5", true, K::Typing, clock(23, 59, 58) * 10, false, 0, 0, 35},
      {"14:03:07\tclique\t0.512\t0.233", false},
      {"14:03:07.45\tclique\t0.512\t0.233", false},
      {"14:03:07.4\tclique\t0.5\t0.233", false},
      {"14:03:07.4\tclique\t.512\t0.233", false},
      {"14:03:07.4\tclique\tnan\t0.233", false},
      {"14:03:07.4\tclique\t0.512", false},
      {"14:03:07.4\tclique\t0.512\t0.233\t1", false},
      {"14:03:07.4\tclique esquerdo\t0.512\t0.233", false},
      {"14:03:07.4\tclique direito\tfora da tela", false},
      {"14:03:09.0\tdigitou\t14:03:21.6", false},
      {"14:03:09.0\tdigitou\taté 25:03:21.6", false},
      {"14:03:09.0\tdigitou", false},
      {"99:99:99.9\tclique\t0.1\t0.1", false},
  };
  for (const Case& c : cases) {
    const auto l = parseInputLine(c.line);
    ASSERT_EQ(l.has_value(), c.valid) << c.line;
    if (!l) continue;
    EXPECT_EQ(l->kind, c.kind) << c.line;
    EXPECT_EQ(l->tenth, c.tenth) << c.line;
    EXPECT_EQ(l->onScreen, c.onScreen) << c.line;
    if (c.kind != K::Typing && c.line.find("fora") == std::string::npos) {
      EXPECT_DOUBLE_EQ(l->fx, c.fx) << c.line;
      EXPECT_DOUBLE_EQ(l->fy, c.fy) << c.line;
    }
    if (c.kind == K::Typing) {
      EXPECT_EQ(l->untilTenth, c.until) << c.line;
    }
  }
}

// The seconds each window ("program|title") and reason held, and the lines
// skipped, for a journal read at end.
struct Held {
  std::map<std::string, int> seconds;
  uint64_t skipped = 0;
  uint64_t earlier = 0;  // in form, but before the line before
  bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Held& h) {
  for (const auto& [k, v] : h.seconds) os << k << "=" << v << " ";
  return os << "skipped=" << h.skipped << " earlier=" << h.earlier;
}

Held held(const std::string& journal, int end = kDaySeconds, const std::string& previous = "") {
  const DayJournals day = readDay(journal, "", std::nullopt, previous, end);
  Held h;
  for (const int32_t cell : day.seconds) {
    if (cell > 0) {
      const Window& w = day.windows[static_cast<size_t>(cell - 1)];
      ++h.seconds[day.programs[static_cast<size_t>(w.program)] + "|" + w.title];
    } else if (cell < 0) {
      ++h.seconds[day.reasons[static_cast<size_t>(-cell - 1)]];
    }
  }
  h.skipped = day.skippedActivity;
  h.earlier = day.earlierActivity;
  return h;
}

TEST(ReportReadBack, TimeHeldByEachWindowAndReason) {
  struct Case {
    const char* what;
    std::string journal;
    int end;
    Held expected;
  } cases[] = {
      {"each line holds until the next",
       "10:00:00\t(app aberto, versão 1.5.0)\n10:00:01\tnotepad\tA\n10:00:11\tchrome\tB\n"
       "10:00:31\t(pausado pela pessoa até 03/03 11:00)\n10:01:01\t(app fechado)\n",
       kNoon,
       {{{"(app aberto, versão 1.5.0)", 1},
         {"notepad|A", 10},
         {"chrome|B", 20},
         {"(pausado pela pessoa até 03/03 11:00)", 30}}}},
      {"heartbeats do not end a window",
       "10:00:00\tnotepad\tA\n10:05:00\t(no ar)\n10:10:00\t(no ar)\n10:12:00\tchrome\tB\n10:13:00\t(app fechado)\n",
       kNoon,
       {{{"notepad|A", 720}, {"chrome|B", 60}}}},
      {"a late heartbeat on a busy machine is no break",
       "10:00:00\tnotepad\tA\n10:05:20\t(no ar)\n10:06:00\t(app fechado)\n",
       kNoon,
       {{{"notepad|A", 360}}}},
      {"a killed program: the window ends 5 minutes after the last line",
       "10:00:00\tnotepad\tA\n10:05:00\t(no ar)\n11:00:00\t(app aberto, versão 1.5.0)\n11:00:02\tchrome\tB\n"
       "11:00:10\t(app fechado)\n",
       kNoon,
       {{{"notepad|A", 600}, {"(app aberto, versão 1.5.0)", 2}, {"chrome|B", 8}}}},
      {"killed with nothing after it", "10:00:00\tnotepad\tA\n10:05:00\t(no ar)\n", kNoon, {{{"notepad|A", 600}}}},
      {"a heartbeat after a silence takes the window up again",
       "10:00:00\tnotepad\tA\n10:20:00\t(no ar)\n10:21:00\t(app fechado)\n",
       kNoon,
       {{{"notepad|A", 360}}}},
      {"nothing after the report is made",
       "10:00:00\tnotepad\tA\n10:02:00\t(no ar)\n",
       clock(10, 3),
       {{{"notepad|A", 180}}}},
      {"nothing drawn for a day to come", "10:00:00\tnotepad\tA\n", 0, {}},
      {"the last window of the day ends at midnight",
       "23:58:00\tnotepad\tA\n23:59:30\t(no ar)\n",
       kDaySeconds,
       {{{"notepad|A", 120}}}},
      {"a line earlier than the one before is not drawn, and not out of form",
       "10:00:00\tnotepad\tA\n09:00:00\tchrome\tB\n10:00:20\t(app fechado)\n",
       kNoon,
       {{{"notepad|A", 20}}, 0, 1}},
      {"closing ends the time in force",
       "10:00:00\tnotepad\tA\n10:00:05\t(app fechado pelo sistema)\n10:30:00\t(no ar)\n",
       kNoon,
       {{{"notepad|A", 5}}}},
      {"the same second twice: the later line holds",
       "10:00:00\tnotepad\tA\n10:00:00\tchrome\tB\n10:00:10\t(no ar)\n"
       "10:00:10\t(app fechado)\n",
       kNoon,
       {{{"chrome|B", 10}}}},
      {"bad lines are skipped and counted",
       "10:00:00\tnotepad\tA\n25:61:99\tlixo\tx\n\x01\x02\x03\nsem hora\n10:00:10\t(desligado pela pessoa)\n"
       "10:00:40\t(app fechado)\n",
       kNoon,
       {{{"notepad|A", 10}, {"(desligado pela pessoa)", 30}}, 3}},
      {"CR LF line ends and a last line without its line feed",
       "10:00:00\tnotepad\tA\r\n10:00:10\t(sem uso)\r\n10:00:15\t(app fechado)",
       kNoon,
       {{{"notepad|A", 10}, {"(sem uso)", 5}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(held(c.journal, c.end), c.expected) << c.what;
}

TEST(ReportReadBack, WhatWasInForceAtMidnightGoesOnFromTheStartOfTheDay) {
  const std::string today = "00:02:00\t(no ar)\n00:04:00\tchrome\tC\n00:05:00\t(app fechado)\n";
  struct Case {
    const char* what;
    std::string previous;
    Held expected;
  } cases[] = {
      {"alive at midnight",
       "23:50:00\t(no ar)\n23:58:00\tnotepad\tB\n23:59:30\t(no ar)\n",
       {{{"notepad|B", 240}, {"chrome|C", 60}}}},
      {"a reason in force", "23:50:00\t(no ar)\n23:58:00\t(sem uso)\n", {{{"(sem uso)", 240}, {"chrome|C", 60}}}},
      {"closed before midnight",
       "23:50:00\t(no ar)\n23:58:00\tnotepad\tB\n23:59:00\t(app fechado)\n",
       {{{"chrome|C", 60}}}},
      {"silent for more than 5 minutes before midnight",
       "23:50:00\t(no ar)\n23:50:10\tnotepad\tB\n",
       {{{"chrome|C", 60}}}},
      {"no previous day", "", {{{"chrome|C", 60}}}},
  };
  for (const Case& c : cases) {
    // The tail read from the previous file begins inside a line.
    EXPECT_EQ(held(today, kNoon, "x\tpedaço\n" + c.previous), c.expected) << c.what;
  }
  // The previous day's last window went on, but today's first line came
  // after a silence: it ends 5 minutes after yesterday's last line.
  EXPECT_EQ(held("00:20:00\tchrome\tC\n00:21:00\t(app fechado)\n", kNoon, "\n23:58:00\tnotepad\tB\n"),
            (Held{{{"notepad|B", 180}, {"chrome|C", 60}}}));
}

TEST(ReportReadBack, ClicksAndTyping) {
  const std::string input =
      "10:00:00.4\tclique\t0.000\t0.000\n"
      "10:00:29.9\tclique\t1.000\t1.000\n"
      "10:00:30.0\tclique direito\t0.500\t0.500\n"
      "10:00:31.0\tclique\tfora da tela gravada\n"
      "10:00:05.0\tdigitou\taté 10:00:07.9\n"  // written after the clicks, stamped before them
      "23:59:58.0\tdigitou\taté 00:00:03.0\n"
      "lixo\n";
  const DayJournals day = readDay("", input, std::nullopt, "", kDaySeconds);
  EXPECT_EQ(day.leftClicks, 3u);
  EXPECT_EQ(day.rightClicks, 1u);
  EXPECT_EQ(day.offScreenClicks, 1u);
  EXPECT_EQ(day.skippedInput, 1u);
  const int bin = clock(10, 0) / DayJournals::kBinSeconds;
  EXPECT_EQ(day.leftBins[bin], 2u);
  EXPECT_EQ(day.leftBins[bin + 1], 1u);
  EXPECT_EQ(day.rightBins[bin + 1], 1u);
  const int cols = DayJournals::kGridColumns, rows = DayJournals::kGridRows;
  EXPECT_EQ(day.leftGrid[0], 1u);
  EXPECT_EQ(day.leftGrid[(rows - 1) * cols + cols - 1], 1u);  // the far edge is in the last cell
  EXPECT_EQ(day.rightGrid[(rows / 2) * cols + cols / 2], 1u);
  EXPECT_EQ(day.typingPeriods, 2u);
  int typed = 0;
  for (const uint8_t t : day.typing) typed += t;
  // 10:00:05 to 10:00:07 and, from the period that went past midnight, the
  // day's last two seconds.
  EXPECT_EQ(typed, 3 + 2);
  EXPECT_EQ(day.typing[clock(10, 0, 5)], 1);
  EXPECT_EQ(day.typing[clock(10, 0, 8)], 0);
  EXPECT_EQ(day.typing[kDaySeconds - 1], 1);
  // Typing is not drawn past the time the report is made.
  EXPECT_EQ(
      readDay("", "10:00:05.0\tdigitou\taté 10:00:59.0\n", std::nullopt, "", clock(10, 0, 10)).typing[clock(10, 0, 10)],
      0);
}

// Whatever a window says, the line the journal writes for it is one line
// that reads back as that window.
TEST(ReportReadBack, EveryWindowLineTheJournalWritesReadsBack) {
  struct Case {
    std::string program, title;
  } cases[] = {
      {"notepad", std::string("a\x01" "b\x1b[31mc\x7f", 10)},
      {"chrome", std::string("linha\r\nquebrada\0e\x0c", 18)},
      {"x\u0085y", "\u009f\u25cf 😀"},
      {"", ""},
      {"ruim \xff", "\xc3\x28"},
      {std::string(100000, 'p'), std::string(200000, '\x02') + std::string(100000, 't')},
  };
  Time t;
  t.unixSeconds = 1709596800 + 9 * 3600;  // 09:00:00 UTC
  t.offsetSeconds = 0;
  t.zero = false;
  for (const Case& c : cases) {
    const std::string text = windowText(c.program, c.title);
    std::vector<std::string> lines;
    LineSplitter splitter([&](std::string_view line, bool overlong) {
      EXPECT_FALSE(overlong);
      lines.emplace_back(line);
    });
    splitter.feed(activityLine(t, text) + "\n");
    splitter.finish();
    ASSERT_EQ(lines.size(), 1u) << c.title.substr(0, 40);
    const auto l = parseActivityLine(lines[0]);
    ASSERT_TRUE(l) << lines[0].substr(0, 80);
    EXPECT_EQ(l->kind, ActivityLine::Kind::Window);
    EXPECT_EQ(l->second, clock(9, 0));
    EXPECT_EQ(std::string(l->program) + "\t" + std::string(l->title), text);
  }
}

// A title with control characters, as earlier versions wrote it, is that
// window's time, not the window's before it.
TEST(ReportReadBack, ATitleWithControlCharactersKeepsItsTime) {
  EXPECT_EQ(held("09:00:00\tnotepad\tA\n09:04:00\tchrome\tB\x01" "C\x1b\n09:08:00\t(app fechado)\n"),
            (Held{{{"notepad|A", 240}, {"chrome|B\uFFFDC\uFFFD", 240}}}));
}

// A period whose end reads before its start crossed midnight only when it
// began late and ended early, more than 12 h apart; otherwise the clock
// stepped back while the person typed, and the period ends at its start.
TEST(ReportReadBack, TypingWhoseEndReadsBeforeItsStart) {
  struct Case {
    const char* line;
    int from, to;  // the seconds marked: [from, to)
  } cases[] = {
      {"23:59:58.0\tdigitou\taté 00:00:03.0", clock(23, 59, 58), kDaySeconds},
      {"13:00:00.0\tdigitou\taté 00:59:00.0", clock(13, 0), kDaySeconds},
      {"14:03:09.0\tdigitou\taté 14:02:50.0", clock(14, 3, 9), clock(14, 3, 10)},  // a time sync
      {"02:40:00.0\tdigitou\taté 01:50:00.0", clock(2, 40), clock(2, 40, 1)},      // the repeated hour
      {"12:30:00.0\tdigitou\taté 00:40:00.0", clock(12, 30), clock(12, 30, 1)},    // 11 h 50 min apart
      {"09:00:00.0\tdigitou\taté 00:10:00.0", clock(9, 0), clock(9, 0, 1)},
  };
  for (const Case& c : cases) {
    const DayJournals day = readDay("", std::string(c.line) + "\n", std::nullopt, "", kDaySeconds);
    int first = -1, marked = 0;
    for (int s = 0; s < kDaySeconds; ++s) {
      if (day.typing[static_cast<size_t>(s)] == 0) continue;
      if (first < 0) first = s;
      ++marked;
    }
    EXPECT_EQ(first, c.from) << c.line;
    EXPECT_EQ(marked, c.to - c.from) << c.line;
    EXPECT_EQ(day.typingPeriods, 1u) << c.line;
  }
}

TEST(ReportReadBack, SummaryByItsWritersRules) {
  const std::string summary =
      "Resumo de 2026-03-03, em minutos\n"
      "gravando\t30\n"
      "pausado\t5\n"
      "gravando\t40\n"
      "desligado\t-3\n"
      "sem uso\tabc\n"
      "parado por outro motivo\t 7\n"
      "Pausado\t9\n"
      "app fechado ou computador desligado\t100\n"
      "atualizado às 10:31\n";
  const DayJournals day = readDay("", "", summary, "", kDaySeconds);
  EXPECT_TRUE(day.summaryFound);
  EXPECT_EQ(day.minutes, (std::array<int64_t, 5>{40, 5, 0, 0, 0}));
  EXPECT_EQ(day.skippedSummary, 4u);
  EXPECT_FALSE(readDay("", "", std::nullopt, "", kDaySeconds).summaryFound);
}

TEST(ReportReadBack, CategoriesOfReasons) {
  EXPECT_EQ(categoryOf("(pausado pela pessoa até 03/03 11:00)"), Category::Paused);
  EXPECT_EQ(categoryOf("(desligado: estado.json ilegível)"), Category::Off);
  EXPECT_EQ(categoryOf("(sem uso)"), Category::Idle);
  EXPECT_EQ(categoryOf("(disco quase cheio)"), Category::Other);
  EXPECT_EQ(categoryOf("(computador em suspensão)"), Category::Other);
}

TEST(ReportReadBack, LinesAcrossPiecesAndOverlongLines) {
  std::vector<std::pair<std::string, bool>> lines;
  LineSplitter splitter([&](std::string_view line, bool overlong) { lines.emplace_back(line, overlong); });
  splitter.feed("10:00:00\tno");
  splitter.feed("tepad\tA\r");
  splitter.feed("\n");
  splitter.feed(std::string(LineSplitter::kMaxLine + 10, 'x'));
  splitter.feed("yyy\nlast");
  splitter.finish();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::make_pair(std::string("10:00:00\tnotepad\tA"), false));
  EXPECT_EQ(lines[1], std::make_pair(std::string(), true));
  EXPECT_EQ(lines[2], std::make_pair(std::string("last"), false));

  // An overlong line in a journal counts as skipped; the next one is read.
  const std::string journal =
      "10:00:00\tnotepad\t" + std::string(100000, 'a') + "\n10:00:00\tchrome\tB\n10:00:09\t(app fechado)\n";
  EXPECT_EQ(held(journal, kNoon), (Held{{{"chrome|B", 9}}, 1}));
}

TEST(ReportReadBack, TitlesAreShortenedAndTheirNumberBounded) {
  std::string journal = "10:00:00\tnotepad\t" + std::string(10000, 'a') + "\n";
  // A new title every second, more than a day keeps apart.
  for (int i = 1; i <= 25000; ++i) {
    const int s = clock(10, 0) + i;
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    journal += std::string(stamp) + "\tnotepad\tjanela " + std::to_string(i) + "\n";
  }
  const DayJournals day = readDay(journal, "", std::nullopt, "", kDaySeconds);
  ASSERT_EQ(day.programs.size(), 1u);
  EXPECT_EQ(day.windows[0].title, std::string(160, 'a') + "…");
  EXPECT_EQ(day.windows.size(), 20001u);  // the first 20,000 and one for the rest
  EXPECT_EQ(day.windows.back().title, "(outros títulos)");
  EXPECT_EQ(day.seconds[static_cast<size_t>(clock(10, 0) + 25000)], 20001);
}

}  // namespace
}  // namespace gt::report
