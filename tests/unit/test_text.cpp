#include <gtest/gtest.h>

#include "base/cmdline.h"
#include "base/env.h"
#include "state/json.h"
#include "base/utf.h"

namespace gt {
namespace {

TEST(Utf, InvalidBytesBecomeOneReplacementEach) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"Zé", "Zé"},
      {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC3", "\xEF\xBF\xBD"},                                   // truncated sequence
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                   // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},   // encoded surrogate
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                           // a real U+FFFD stays
      {"\xF0\x9F\x8E\xA5", "\xF0\x9F\x8E\xA5"},                   // emoji
  };
  for (const auto& c : cases) EXPECT_EQ(toValidUtf8(c.in), c.want);
}

TEST(Utf, Utf16RoundTripAndLoneSurrogates) {
  const std::string text = "Gravação \xF0\x9F\x8E\xA5 ok";
  EXPECT_EQ(fromUtf16(toUtf16(text)), text);
  EXPECT_EQ(fromUtf16(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(fromUtf16(u"\xDC00"), "\xEF\xBF\xBD");
}

TEST(Sanitize, RemovesWhatFileNamesCannotHold) {
  EXPECT_EQ(sanitize("Zé da Silva"), "Zé da Silva");
  EXPECT_EQ(sanitize("a<b>c:d\"e/f\\g|h?i*j%k\x01\tl"), "abcdefghijkl");
  EXPECT_EQ(sanitize(""), "usuario");
  EXPECT_EQ(sanitize("<>:"), "usuario");
}

TEST(CommandLine, QuotingThatWindowsReverses) {
  struct Case {
    std::string arg, want;
  } cases[] = {
      {"simples", "simples"},
      {"", "\"\""},
      {"com espaço", "\"com espaço\""},
      {"C:\\pasta com espaço\\", "\"C:\\pasta com espaço\\\\\""},
      {"aspas \"dentro\"", "\"aspas \\\"dentro\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"sem\\barra", "sem\\barra"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteArgument(c.arg), c.want) << c.arg;
}

TEST(CommandLine, ExplorerGetsTheFolderAsOneQuotedArgument) {
  const std::string explorer = "C:\\windows\\explorer.exe";
  struct Case {
    std::string folder, want;
  } cases[] = {
      {"C:\\Users\\Zé\\Gravador Tavu", "\"C:\\windows\\explorer.exe\" \"C:\\Users\\Zé\\Gravador Tavu\""},
      // Without quotes Explorer would take these commas as its switches.
      {"D:\\aulas,/select,x", "\"C:\\windows\\explorer.exe\" \"D:\\aulas,/select,x\""},
      {"D:\\Videos", "\"C:\\windows\\explorer.exe\" \"D:\\Videos\""},
      {"D:\\", "\"C:\\windows\\explorer.exe\" \"D:\\\\\""},  // the closing quote stays one
  };
  for (const auto& c : cases) EXPECT_EQ(explorerCommandLine(explorer, c.folder), c.want) << c.folder;
}

TEST(Json, NamesMatchWithoutRegardToCase) {
  EXPECT_TRUE(jsonNameMatches("Pasta", "pasta"));
  EXPECT_TRUE(jsonNameMatches("LIMITE_GB", "limite_gb"));
  EXPECT_TRUE(jsonNameMatches("LIMITE_\xE2\x84\xAA" "B", "limite_kb"));  // Kelvin sign
  EXPECT_FALSE(jsonNameMatches("pasta ", "pasta"));
  EXPECT_EQ(jsonFieldFor("pasta", {"Pasta", "pasta"}), 1);
}

TEST(Json, Floats) {
  EXPECT_EQ(jsonFloat(20), "20");
  EXPECT_EQ(jsonFloat(2.5), "2.5");
  EXPECT_EQ(jsonFloat(0.1), "0.1");
  EXPECT_EQ(jsonFloat(1e21), "1e+21");
  EXPECT_EQ(jsonFloat(1e-7), "1e-7");
  EXPECT_EQ(jsonFloat(123456789012), "123456789012");
}

TEST(Json, StringEscapes) {
  EXPECT_EQ(jsonString("a<b>&\x01\xff\xE2\x80\xA8"), "\"a\\u003cb\\u003e\\u0026\\u0001\\ufffd\\u2028\"");
}

}  // namespace
}  // namespace gt
