// Which windows are private, and where the watch puts the cut.
#include <gtest/gtest.h>

#include <chrono>

#include "fake_windows.h"
#include "fakes.h"
#include "recorder/privacy.h"

namespace gt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::window;

PrivacyRules rules(std::vector<std::string> programs, std::vector<std::string> titles, bool browsers) {
  Settings s = defaultSettings();
  s.PrivatePrograms = std::move(programs);
  s.PrivateTitles = std::move(titles);
  s.HidePrivateBrowsing = browsers;
  return privacyRules(s);
}

TEST(PrivateRules, MatchProgramsTitlesAndTheBrowsersPrivateWindows) {
  const PrivacyRules mine = rules({"KeePass.exe", "C:\\Apps\\Cofre.EXE"}, {"Banco do Brasil", "extrato"}, true);
  const PrivacyRules browsersOnly = rules({}, {}, true);
  const PrivacyRules none = rules({}, {}, false);
  struct Case {
    const PrivacyRules& rules;
    const char* program;
    const char* title;
    bool matches;
  } cases[] = {
      // Programs: the file name, whatever the folder and the letter case.
      {mine, "C:\\Program Files\\KeePass Password Safe 2\\KeePass.exe", "Banco.kdbx - KeePass", true},
      {mine, "D:\\keepass.EXE", "", true},
      {mine, "C:\\Outros\\cofre.exe", "Cofre", true},
      {mine, "C:\\KeePass.exe.bak\\notepad.exe", "Sem título - Bloco de Notas", false},
      {mine, "C:\\Windows\\notepad.exe", "KeePass.exe - Bloco de Notas", false},
      {mine, "", "", false},
      // Titles: contained anywhere, without regard to letter case, accents
      // and all.
      {mine, "chrome.exe", "BANCO DO BRASIL - Google Chrome", true},
      {mine, "msedge.exe", "Seu Extrato de março", true},
      {mine, "msedge.exe", "Banco do Bras", false},
      {rules({}, {"Configurações"}, false), "x.exe", "CONFIGURAÇÕES DO SISTEMA", true},
      {rules({}, {"ÁGUA"}, false), "x.exe", "conta de água", true},
      {rules({}, {"água"}, false), "x.exe", "conta de agua", false},  // an accent is a letter
      {rules({}, {"ПАРОЛЬ"}, false), "x.exe", "мой пароль", true},
      {rules({}, {""}, false), "x.exe", "qualquer", false},  // an empty text is no rule
      // Edge, in Portuguese and English alike.
      {browsersOnly, "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
       "Nova guia InPrivate - [InPrivate] - Microsoft\xE2\x80\x8B Edge", true},
      {browsersOnly, "msedge.exe", "InPrivate", true},
      {browsersOnly, "msedge.exe", "Notícias - Perfil 1 - Microsoft\xE2\x80\x8B Edge", false},
      // Chrome.
      {browsersOnly, "chrome.exe", "Nova guia - Google Chrome (Anônima)", true},
      {browsersOnly, "chrome.exe", "New Tab - Google Chrome (Incognito)", true},
      {browsersOnly, "CHROME.EXE", "Gmail - Google Chrome (ANÔNIMA)", true},
      {browsersOnly, "chrome.exe", "Nova guia - Google Chrome", false},
      // Firefox, today's form and the older one, in both languages.
      {browsersOnly, "firefox.exe", "Nova aba — Mozilla Firefox Private Browsing", true},
      {browsersOnly, "firefox.exe", "Mozilla Firefox (Private Browsing)", true},
      {browsersOnly, "firefox.exe", "Nova aba - Mozilla Firefox (Navegação privativa)", true},
      {browsersOnly, "firefox.exe", "Mozilla Firefox — Navegação privada", true},
      {browsersOnly, "firefox.exe", "Nova aba — Mozilla Firefox", false},
      // A browser's mark in another program's title is that program's own text.
      {browsersOnly, "notepad.exe", "incognito (Incognito).txt - Bloco de Notas", false},
      {browsersOnly, "", "Mozilla Firefox (Private Browsing)", false},
      // With the browsers left out, their private windows are recorded.
      {none, "chrome.exe", "New Tab - Google Chrome (Incognito)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesPrivateRule(c.rules, c.program, c.title), c.matches) << c.program << " | " << c.title;
  }
}

TEST(PrivateRules, OnlyAWindowOnTheRecordedScreenCounts) {
  const PrivacyRules r = rules({}, {"segredo"}, false);
  const ScreenRect screen{0, 0, 1280, 720};
  SeenWindow w = window("x.exe", "Meu segredo");
  EXPECT_TRUE(countsAsPrivate(r, w, screen));
  SeenWindow minimised = w;
  minimised.minimised = true;
  EXPECT_FALSE(countsAsPrivate(r, minimised, screen));
  SeenWindow cloaked = w;
  cloaked.cloaked = true;
  EXPECT_FALSE(countsAsPrivate(r, cloaked, screen));
  struct Place {
    ScreenRect rect;
    bool counts;
  } places[] = {
      {{-32000, -32000, -31840, -31970}, false},  // where Windows parks a minimised window
      {{1280, 0, 1600, 300}, false},              // just right of the screen
      {{1279, 0, 1600, 300}, true},               // one column on it
      {{-400, -300, 1, 1}, true},                 // one pixel at the top left
      {{-400, -300, 0, 0}, false},
      {{0, 720, 300, 900}, false},       // just below
      {{-100, -100, 2000, 2000}, true},  // over the whole screen
  };
  for (const Place& p : places) {
    SeenWindow moved = w;
    moved.rect = p.rect;
    EXPECT_EQ(countsAsPrivate(r, moved, screen), p.counts) << p.rect.left << "," << p.rect.top;
  }
  // A second monitor left of the first: the recorded area is the virtual screen.
  SeenWindow left = w;
  left.rect = ScreenRect{-1000, 0, -500, 300};
  EXPECT_TRUE(countsAsPrivate(r, left, ScreenRect{-1920, 0, 1280, 1080}));
}

class Watch : public ::testing::Test {
 protected:
  Watch() : clock(test::at(2026, 3, 4, 10, 0, 0)), watch(windows, clock) {}
  test::FakeWindows windows;
  test::FakeClock clock;
  PrivacyWatch watch;
  const PrivacyRules r = rules({}, {"segredo"}, true);
};

// A window event asks for a look between the passes: the cut point is the
// last look of either kind that still saw no private window.
TEST_F(Watch, AWindowSeenByAnEventIsCutFromTheLookBeforeTheEvent) {
  windows.set({window("notepad.exe", "Sem título - Bloco de Notas")});
  EXPECT_FALSE(watch.check(r));  // the pass at 10:00:00
  clock.advance(milliseconds(1000));
  EXPECT_FALSE(watch.check(r));  // the pass at 10:00:01
  clock.advance(milliseconds(300));
  EXPECT_FALSE(watch.check(r));  // an event at 10:00:01.3: notepad brought to the front
  clock.advance(milliseconds(150));
  windows.set({window("notepad.exe", "Sem título - Bloco de Notas"), window("x.exe", "Meu segredo")});
  EXPECT_TRUE(watch.check(r));  // an event at 10:00:01.45: the private window shown
  EXPECT_TRUE(watch.visible());
  const Duration shownAt = clock.monotonic();
  const std::optional<Moment> cut = watch.cutPointFor(Duration::zero(), shownAt);
  ASSERT_TRUE(cut);
  EXPECT_EQ(formatClockTenths(cut->wall), "10:00:01.3");
  EXPECT_EQ(cut->mono, shownAt - milliseconds(150));
  // What was recorded before the cut point, or after the period ended, holds
  // none of it.
  EXPECT_FALSE(watch.cutPointFor(Duration::zero(), cut->mono - milliseconds(1)));
  windows.set({window("notepad.exe", "Sem título - Bloco de Notas")});
  clock.advance(milliseconds(1000));
  EXPECT_TRUE(watch.check(r));  // clear again at 10:00:02.45
  EXPECT_TRUE(watch.cutPointFor(shownAt, clock.monotonic()));
  EXPECT_TRUE(watch.cutPointFor(clock.monotonic() - milliseconds(1), clock.monotonic() + seconds(9)));
  EXPECT_FALSE(watch.cutPointFor(clock.monotonic(), clock.monotonic() + seconds(9)));
  // Forgotten once it has ended: it then reaches nothing.
  watch.forgetEndedBy(clock.monotonic() - milliseconds(1));
  EXPECT_TRUE(watch.cutPointFor(Duration::zero(), shownAt));
  watch.forgetEndedBy(clock.monotonic());
  EXPECT_FALSE(watch.cutPointFor(Duration::zero(), shownAt));
}

// Without events (Wine gives none for other programs' windows) the passes
// alone see it: the cut goes back to the pass before.
TEST_F(Watch, AWindowSeenOnlyByAPassIsCutFromThePassBefore) {
  EXPECT_FALSE(watch.check(r));  // 10:00:00
  clock.advance(seconds(1));
  EXPECT_FALSE(watch.check(r));  // 10:00:01
  clock.advance(milliseconds(600));
  windows.set({window("x.exe", "Meu segredo")});  // shown at 10:00:01.6, no event
  clock.advance(milliseconds(400));
  EXPECT_TRUE(watch.check(r));  // 10:00:02
  const Duration seen = clock.monotonic();
  EXPECT_EQ(formatClockTenths(watch.cutPointFor(Duration::zero(), seen)->wall), "10:00:01.0");
  // Gone, and shown again: a new period with its own cut point.
  windows.set({});
  clock.advance(seconds(1));
  EXPECT_TRUE(watch.check(r));  // 10:00:03, clear
  EXPECT_FALSE(watch.visible());
  const Duration clear = clock.monotonic();
  windows.set({window("x.exe", "Meu segredo")});
  clock.advance(seconds(1));
  EXPECT_TRUE(watch.check(r));  // 10:00:04
  EXPECT_EQ(formatClockTenths(watch.cutPointFor(clear, clock.monotonic())->wall), "10:00:03.0");
  // Both periods stay until what was recorded has been cut: a span across
  // both is cut from the earlier one.
  EXPECT_EQ(formatClockTenths(watch.cutPointFor(Duration::zero(), clock.monotonic())->wall), "10:00:01.0");
}

// A look reads a title only where a title can make the window private: by
// default, the browsers' windows.
TEST_F(Watch, TitlesAreReadOnlyWhereTheyCount) {
  windows.set({window("C:\\Windows\\notepad.exe", "Sem título - Bloco de Notas"),
               window("C:\\Chrome\\chrome.exe", "Nova guia - Google Chrome")});
  EXPECT_FALSE(watch.check(rules({}, {}, true)));
  EXPECT_EQ(windows.titlesRead, 1);
  EXPECT_FALSE(watch.check(rules({"KeePass.exe"}, {}, false)));
  EXPECT_EQ(windows.titlesRead, 1);
  EXPECT_FALSE(watch.check(rules({}, {"segredo"}, false)));
  EXPECT_EQ(windows.titlesRead, 3);
}

TEST_F(Watch, WithoutRulesNoWindowIsLookedAt) {
  windows.set({window("chrome.exe", "New Tab - Google Chrome (Incognito)")});
  EXPECT_FALSE(watch.check(rules({}, {}, false)));
  EXPECT_EQ(windows.looks, 0);
  EXPECT_TRUE(watch.check(rules({}, {}, true)));
}

}  // namespace
}  // namespace gt
