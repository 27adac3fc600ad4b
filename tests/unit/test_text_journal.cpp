#include <gtest/gtest.h>

#include "fakes.h"
#include "text/new_text.h"
#include "text/text_journal.h"

namespace gt::text {
namespace {

TEST(TextJournal, LineIsCleanedAndBounded) {
  struct Case {
    TextLine in;
    std::string want;
  } cases[] = {
      {{3723, "ana 2024-03-05 01-00-00.mkv", 62, "valor total: R$ 1.234,56"},
       "01:02:03\tana 2024-03-05 01-00-00.mkv\t62\tvalor total: R$ 1.234,56"},
      // Tabs, line breaks and other control characters never split a line.
      {{0, "a\tb.mkv", 0, "  um\tdois\nrês\x7f fim \r"}, "00:00:00\ta b.mkv\t0\tum dois rês  fim"},
      // Invalid UTF-8 becomes U+FFFD.
      {{86399, "x.mkv", 5, "caf\xe9"}, "23:59:59\tx.mkv\t5\tcaf\xEF\xBF\xBD"},
      // Nothing to write, or a time that no line can hold.
      {{10, "x.mkv", 0, " \t\n"}, ""},
      {{10, " \t", 0, "texto"}, ""},
      {{86400, "x.mkv", 0, "texto"}, ""},
      {{-1, "x.mkv", 0, "texto"}, ""},
      {{10, "x.mkv", -3, "texto"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(textLine(c.in), c.want) << c.in.text;

  // Bounds are in code points, and a cut never splits one.
  std::string longText;
  for (size_t i = 0; i < kMaxTextChars + 50; ++i) longText += "é";
  const std::string line = textLine({1, "x.mkv", 0, longText});
  const auto view = parseTextLine(line);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->text.size(), kMaxTextChars * 2);
}

TEST(TextJournal, ParsesItsOwnLinesAndRejectsOthers) {
  const auto v = parseTextLine("13:05:09\tana 2024-03-05 13-00-00.mkv\t309\tCliente: Padaria\tfim");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->second, 13 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(v->recording, "ana 2024-03-05 13-00-00.mkv");
  EXPECT_EQ(v->offset, 309);
  EXPECT_EQ(v->text, "Cliente: Padaria\tfim");  // the rest of the line, whatever it holds

  for (const char* bad :
       {"", "13:05:09", "13:05:09\t", "24:00:00\tx.mkv\t1\tt", "13:60:00\tx.mkv\t1\tt", "13:05:09\t\t1\tt",
        "13:05:09\tx.mkv\t\tt", "13:05:09\tx.mkv\t-1\tt", "13:05:09\tx.mkv\t1x\tt", "13:05:09\tx.mkv\t1\t",
        "13:05:09\tx.mkv\t99999999999\tt", "1:05:09\tx.mkv\t1\tt", "13:05:09 x.mkv\t1\tt"}) {
    EXPECT_FALSE(parseTextLine(bad)) << bad;
  }
}

TEST(TextJournal, WrittenLinesReadBackInOrderAndBadLinesAreCounted) {
  test::TempDir dir;
  const std::string path = textJournalPath(dir.path(), "ana", "2024-03-05");
  EXPECT_EQ(path, dir.file("ana 2024-03-05 texto.txt"));
  std::string frame = textLine({100, "r1.mkv", 4, "primeira"}) + "\n" + textLine({100, "r1.mkv", 4, "segunda"}) + "\n";
  ASSERT_FALSE(appendTextLines(path, frame));
  ASSERT_FALSE(appendTextLines(path, textLine({160, "r1.mkv", 64, "terceira"})));
  // A line cut by a crash, a stray line and a line far too long to be one.
  test::writeAll(path, test::readAll(path) + "lixo\n" + std::string(40000, 'a') + "\n13:00:00\tr1.mkv\t3");

  std::vector<std::string> texts;
  uint64_t skipped = 0;
  ASSERT_FALSE(forEachTextLine(
      path, [&](const TextLineView& v) { texts.emplace_back(v.text); }, &skipped));
  EXPECT_EQ(texts, (std::vector<std::string>{"primeira", "segunda", "terceira"}));
  EXPECT_EQ(skipped, 3u);

  // No journal for a day is no error.
  EXPECT_FALSE(forEachTextLine(dir.file("nada texto.txt"), [&](const TextLineView&) { FAIL(); }));
}

TEST(TextJournal, SplitterGivesTheSameLinesWhateverThePieces) {
  const std::string bytes = "um\r\ndois\n\ntrês\n" + std::string(TextLineSplitter::kMaxLineBytes + 1, 'x') + "\nfim";
  std::vector<std::string> whole;
  TextLineSplitter a([&](std::string_view l) { whole.emplace_back(l); });
  a.feed(bytes);
  a.finish();
  EXPECT_EQ(whole, (std::vector<std::string>{"um", "dois", "", "três", "fim"}));
  EXPECT_EQ(a.overlong(), 1u);
  for (size_t size : {1u, 2u, 7u, 4096u}) {
    std::vector<std::string> pieces;
    TextLineSplitter b([&](std::string_view l) { pieces.emplace_back(l); });
    for (size_t at = 0; at < bytes.size(); at += size) b.feed(std::string_view(bytes).substr(at, size));
    b.finish();
    EXPECT_EQ(pieces, whole) << size;
    EXPECT_EQ(b.overlong(), 1u);
  }
}

TEST(NewText, OnlyWhatThePreviousFrameOfTheRecordingLacked) {
  NewText seen;
  EXPECT_EQ(seen.take("r1", {"Cliente: Padaria", "valor  total", "Cliente: Padaria"}),
            (std::vector<std::string>{"Cliente: Padaria", "valor total"}));
  // A still document is written once; spacing that the reader varies is the same line.
  EXPECT_EQ(seen.take("r1", {" Cliente:  Padaria", "valor total"}), std::vector<std::string>{});
  EXPECT_EQ(seen.take("r1", {"Cliente: Padaria", "nova linha"}), std::vector<std::string>{"nova linha"});
  // A line that went away and came back was on the screen again.
  EXPECT_EQ(seen.take("r1", {"nova linha"}), std::vector<std::string>{});
  EXPECT_EQ(seen.take("r1", {"Cliente: Padaria"}), std::vector<std::string>{"Cliente: Padaria"});
  // Another recording starts afresh, and so does a frame after forget.
  EXPECT_EQ(seen.take("r2", {"Cliente: Padaria"}), std::vector<std::string>{"Cliente: Padaria"});
  seen.forget();
  EXPECT_EQ(seen.take("r2", {"Cliente: Padaria", " "}), std::vector<std::string>{"Cliente: Padaria"});
}

}  // namespace
}  // namespace gt::text
