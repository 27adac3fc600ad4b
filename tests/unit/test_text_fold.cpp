#include <gtest/gtest.h>

#include "base/text_fold.h"
#include "recorder/privacy.h"
#include "report/fold.h"
#include "report/search.h"

namespace gt {
namespace {

// "Declaração" as file names from other systems write it: each accent a
// combining mark after its letter.
const char* const kDecomposed = "Declarac\xCC\xA7" "a\xCC\x83o";

TEST(TextFold, TheSameTextFoldsTheSameHoweverItsAccentsAreWritten) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Declaração", kDecomposed, true},
      {"DECLARAÇÃO", kDecomposed, true},
      {"ΆΣΤΡΟ", "άστρο", true},          // accented Greek capitals
      {"ΟΔΟΣ", "οδος", true},            // the final sigma is a sigma
      {"ΟΔΌΣ", "οδο\xCC\x81σ", true},     // and the tonos as a combining mark
      {"Straße", "STRASSE", true},        // full folding
      {"\xE2\x84\xAA" "elvin", "kelvin", true},  // the Kelvin sign
      {"Ёлка", "ёлка", true},
      {"TIẾNG VIỆT", "tiếng việt", true},  // letters outside the Latin-1 and Extended-A blocks
      {"Ședință", "ședință", true},
      // Accents stay: a letter with one is another letter.
      {"anônima", "anonima", false},
      {"água", "agua", false},
      {"Zé", "Ze", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foldCaseless(c.a) == foldCaseless(c.b), c.same) << c.a << " / " << c.b;
  }
  EXPECT_EQ(foldCaseless(kDecomposed), "declaração");
  EXPECT_EQ(foldCaseless("Banco do Brasil"), "banco do brasil");
  EXPECT_EQ(foldCaseless("ruim \xFF fim"), "ruim \xEF\xBF\xBD fim");
}

TEST(TextFold, PrivateRulesMatchTitlesAndProgramsHoweverTheirAccentsAreWritten) {
  const auto rules = [](std::vector<std::string> programs, std::vector<std::string> titles) {
    Settings s = defaultSettings();
    s.PrivatePrograms = std::move(programs);
    s.PrivateTitles = std::move(titles);
    s.HidePrivateBrowsing = false;
    return privacyRules(s);
  };
  const struct {
    PrivacyRules rules;
    const char* program;
    const char* title;
    bool matches;
  } cases[] = {
      {rules({}, {"Declaração"}), "x.exe", "Declarac\xCC\xA7" "a\xCC\x83o de IR.pdf - Leitor", true},
      {rules({}, {kDecomposed}), "x.exe", "DECLARAÇÃO DE IR", true},
      {rules({}, {"ΤΡΆΠΕΖΑ"}), "x.exe", "Η τράπεζά μου", false},  // the second accent is another letter
      {rules({}, {"ΤΡΆΠΕΖΑ"}), "x.exe", "Η τράπεζα μου", true},
      {rules({}, {"ΛΟΓΑΡΙΑΣΜΟΣ"}), "x.exe", "ο λογαριασμος", true},
      {rules({}, {"Zé"}), "x.exe", "Cofre do Ze\xCC\x81", true},
      // A rule without the accent does not take the letter that has one,
      // its mark written apart or not.
      {rules({}, {"Cofre do Ze"}), "x.exe", "Cofre do Ze\xCC\x81", false},
      {rules({"Açúcar.exe"}, {}), "C:\\Programas\\Ac\xCC\xA7u\xCC\x81" "car.EXE", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesPrivateRule(c.rules, c.program, c.title), c.matches) << c.program << " | " << c.title;
  }
}

TEST(TextFold, TheSearchFindsLettersOfEveryBlockWithoutCaseOrAccents) {
  const struct {
    const char* text;
    const char* query;
    const char* found;
  } cases[] = {
      {"Bài học Tiếng Việt", "tieng viet", "Tiếng Việt"},
      {"Ședință de lucru", "SEDINTA", "Ședință"},
      {"ΟΔΌΣ ΠΑΝΕΠΙΣΤΗΜΊΟΥ", "οδος", "ΟΔΌΣ"},
      {"Øresund og Ħamrun", "oresund", "Øresund"},
      {"Ħamrun", "hamrun", "Ħamrun"},
      {"Dz\xCC\x8C" "ungla", "džungla", "Dz\xCC\x8C" "ungla"},
  };
  for (const auto& c : cases) {
    const auto found = report::findFolded(c.text, report::searchKey(c.query));
    ASSERT_TRUE(found) << c.text << " / " << c.query;
    EXPECT_EQ(std::string(c.text).substr(found->begin, found->end - found->begin), c.found) << c.query;
  }
}

}  // namespace
}  // namespace gt
