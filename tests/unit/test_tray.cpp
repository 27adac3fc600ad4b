#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "state/control.h"
#include "fakes.h"
#include "base/files.h"
#include "base/log.h"
#include "recorder/recorder.h"
#include "state/settings.h"
#include "tray/tray.h"

namespace gt {
namespace {

using test::at;
using test::FakeClock;
using test::FakePlatform;
using test::LogCapture;
using test::readAll;
using test::TempDir;

using Notes = std::vector<std::pair<std::string, std::string>>;

const std::vector<std::string> kGoverned = {"Pausar 15 minutos", "Pausar 1 hora", "Pausar até amanhã às 8h",
                                            "Ligar agora", "Desligar", "Fechar o Gravador"};

// A started tray over a Recorder whose files live in a temporary folder.
class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override { test::useFixedZone(); }
  void TearDown() override { finish(); }

  void start(bool microphone = false, bool on = true) {
    Settings settings = defaultSettings();
    settings.Folder = joinPath(dir.path(), "Gravações");
    settings.Microphone = microphone;
    Control control;
    control.On = on;
    recorder = std::make_unique<Recorder>(platform, clock, "ffmpeg.exe", settings, settingsPath(), control,
                                          controlPath(), "");
    tray = startTray(*recorder, platform, platform.tray(), [this] { ++loopStarts; }, [this] { ++reportRequests; },
                     {}, {}, DayPages{[this] { ++weekRequests; }, [this] { ++searchRequests; }});
  }
  // Lets the click task take every queued click, then ends it.
  void finish() {
    platform.fakeTray.quit();
    tray.reset();
  }
  void report(State s, Time since = Time{}, Time until = Time{}, bool mic = false) {
    recorder->report(s, since, until, mic, "");
  }
  std::vector<bool> governedShown() {
    std::vector<bool> shown;
    for (const std::string& title : kGoverned) shown.push_back(platform.fakeTray.item(title).visible);
    return shown;
  }
  std::string settingsPath() const { return dir.file("config.json"); }
  std::string controlPath() const { return dir.file("estado.json"); }

  TempDir dir;
  LogCapture log;
  FakeClock clock{at(2026, 3, 3, 10, 0)};
  FakePlatform platform;
  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<Tray> tray;
  int loopStarts = 0;
  std::atomic<int> reportRequests{0};
  std::atomic<int> weekRequests{0};
  std::atomic<int> searchRequests{0};
};

TEST_F(TrayTest, MenuBeforeTheFirstStatus) {
  start(/*microphone=*/true);
  struct row {
    std::string title, tooltip;
    bool separator, checkbox, ticked, visible, enabled;
  };
  const std::vector<row> expected = {
      {"Iniciando", "", false, false, false, true, false},
      {"", "", true, false, false, true, true},
      {"Pausar 15 minutos", "", false, false, false, true, true},
      {"Pausar 1 hora", "", false, false, false, true, true},
      {"Pausar até amanhã às 8h", "", false, false, false, true, true},
      {"Ligar agora", "", false, false, false, true, true},
      {"Desligar", "Fica desligado até você ligar, mesmo reiniciando o computador", false, false, false, true, true},
      {"", "", true, false, false, true, true},
      {"Gravar o microfone", "", false, true, true, true, true},
      {"Abrir a pasta das gravações", "", false, false, false, true, true},
      {"Ver o relatório de hoje", "", false, false, false, true, true},
      {"Ver a semana", "", false, false, false, true, true},
      {"Procurar…", "Procura nos títulos das janelas e nos programas de todos os dias", false, false, false, true,
       true},
      {"Apagar…", "", false, false, false, true, true},
      {"Os últimos 15 minutos", "", false, false, false, true, true},
      {"A última hora", "", false, false, false, true, true},
      {"Tudo de hoje", "", false, false, false, true, true},
      {"Configurações…", "", false, false, false, true, true},
      {"Fechar o Gravador", "Ele abre de novo no próximo login, desligado", false, false, false, false, true},
  };
  const std::vector<test::FakeTray::Item> items = platform.fakeTray.items();
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    if (expected[i].separator) {
      EXPECT_TRUE(items[i].separator);
      continue;
    }
    EXPECT_EQ(items[i].title, expected[i].title);
    EXPECT_EQ(items[i].tooltip, expected[i].tooltip);
    EXPECT_EQ(items[i].checkbox, expected[i].checkbox);
    EXPECT_EQ(items[i].ticked, expected[i].ticked);
    EXPECT_EQ(items[i].visible, expected[i].visible);
    EXPECT_EQ(items[i].enabled, expected[i].enabled);
  }
  // The three erase items are the submenu's, and nothing else is.
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].submenu, i == 13);
    EXPECT_EQ(items[i].parent, i >= 14 && i <= 16 ? MenuItem{13} : kNoItem);
  }
  EXPECT_EQ(platform.fakeTray.icon(), iconBytes(Icon::Neutral));
  EXPECT_EQ(platform.fakeTray.tooltip(), "Gravador Tavu");
  EXPECT_EQ(loopStarts, 1);
}

TEST_F(TrayTest, MicrophoneCheckboxFollowsTheSetting) {
  start(/*microphone=*/false);
  EXPECT_FALSE(platform.fakeTray.item("Gravar o microfone").ticked);
}

TEST_F(TrayTest, StatusCallbackIsInstalledBeforeTheLoopStarts) {
  test::useFixedZone();
  Settings settings = defaultSettings();
  settings.Folder = dir.path();
  recorder = std::make_unique<Recorder>(platform, clock, "ffmpeg.exe", settings, settingsPath(), Control{},
                                        controlPath(), "");
  tray = startTray(*recorder, platform, platform.tray(), [this] { report(StateOff, at(2026, 3, 3, 9, 0)); });
  EXPECT_EQ(platform.fakeTray.tooltip(), "Gravador Tavu: Desligado desde 09:00");
}

TEST_F(TrayTest, EachStateSetsItemsIconAndTexts) {
  start();
  struct row {
    State state;
    std::vector<bool> shown;  // pause x3, Ligar agora, Desligar, Fechar o Gravador
    Icon icon;
    std::string text;
  };
  const Time since = at(2026, 3, 3, 9, 41);
  const Time until = at(2026, 3, 3, 11, 15);
  const std::vector<row> rows = {
      {StateRecording, {true, true, true, false, true, false}, Icon::Recording, "Gravando a tela desde 09:41"},
      {StatePaused, {false, false, false, true, true, false}, Icon::Paused, "Pausado até 11:15"},
      {StateRetrying, {true, true, true, false, true, false}, Icon::Neutral, "Esperando a tela voltar"},
      {StateDiskFull, {true, true, true, false, true, false}, Icon::Neutral, "Parado: o disco está quase cheio"},
      {StateIdle, {true, true, true, false, true, false}, Icon::Neutral, "Parado: sem uso desde 09:41"},
      {StateOff, {false, false, false, true, false, true}, Icon::Off, "Desligado desde 09:41"},
      {StateLocked, {true, true, true, false, true, false}, Icon::Neutral, "Parado: tela bloqueada"},
      {StateAsleep, {true, true, true, false, true, false}, Icon::Neutral, "Parado: computador em suspensão"},
      {StatePrivate, {true, true, true, false, true, false}, Icon::Neutral, "Parado: janela privada"},
      {StateErasing, {true, true, true, false, true, false}, Icon::Neutral, "Parado: apagando o que você pediu"},
      {StateRulesUnreadable, {true, true, true, false, true, false}, Icon::Neutral,
       "Parado: as regras de privacidade do config.json não puderam ser lidas"},
      {StateStarting, {true, true, true, false, true, false}, Icon::Neutral, ""},
      {6, {false, false, false, false, false, false}, Icon::Neutral, ""},
      {42, {false, false, false, false, false, false}, Icon::Neutral, ""},
      {StateOff, {false, false, false, true, false, true}, Icon::Off, "Desligado desde 09:41"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.state);
    report(r.state, since, until);
    EXPECT_EQ(governedShown(), r.shown);
    EXPECT_TRUE(platform.fakeTray.item("Ver o relatório de hoje").visible);
    EXPECT_EQ(platform.fakeTray.icon(), iconBytes(r.icon));
    EXPECT_EQ(platform.fakeTray.items()[0].title, r.text);
    EXPECT_EQ(platform.fakeTray.tooltip(), "Gravador Tavu: " + r.text);
  }
}

TEST_F(TrayTest, StatusTextsUseTheirOwnTimes) {
  const Time now = at(2026, 3, 3, 10, 0);
  struct row {
    Status status;
    std::string text;
  };
  const row rows[] = {
      {{StateRecording, at(2026, 3, 3, 7, 5), Time{}, false}, "Gravando a tela desde 07:05"},
      {{StateRecording, at(2026, 3, 3, 7, 5), Time{}, true}, "Gravando a tela e o microfone desde 07:05"},
      {{StatePaused, Time{}, at(2026, 3, 4, 8, 0), false}, "Pausado até amanhã às 08:00"},
      {{StateOff, at(2026, 3, 2, 18, 0), Time{}, false}, "Desligado desde 02/03 18:00"},
      {{StateIdle, at(2026, 3, 3, 9, 55), Time{}, false}, "Parado: sem uso desde 09:55"},
  };
  for (const row& r : rows) EXPECT_EQ(statusText(r.status, now), r.text);
}

TEST(TrayVisibility, TableAndUnknownStates) {
  EXPECT_EQ(visibilityFor(StateStarting), (menuVisibility{true, false, true, false}));
  EXPECT_EQ(visibilityFor(StatePaused), (menuVisibility{false, true, true, false}));
  EXPECT_EQ(visibilityFor(StateOff), (menuVisibility{false, true, false, true}));
  EXPECT_EQ(visibilityFor(6), menuVisibility{});
  EXPECT_EQ(visibilityFor(-1), menuVisibility{});
}

TEST(TrayTimeTexts, UntilAndSince) {
  test::useFixedZone();
  const Time now = at(2026, 3, 3, 10, 0);
  struct row {
    Time t;
    std::string until, since;
  };
  const row rows[] = {
      {at(2026, 3, 3, 14, 30), "14:30", "14:30"},
      {at(2026, 3, 3, 0, 0), "00:00", "00:00"},
      {at(2026, 3, 4, 8, 0), "amanhã às 08:00", "04/03 08:00"},
      {at(2026, 3, 4, 0, 10), "amanhã às 00:10", "04/03 00:10"},
      {at(2026, 3, 5, 8, 0), "05/03 08:00", "05/03 08:00"},
      {at(2026, 3, 2, 18, 0), "02/03 18:00", "02/03 18:00"},
      {at(2027, 3, 3, 10, 0), "03/03 10:00", "03/03 10:00"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(untilText(r.t, now), r.until) << r.until;
    EXPECT_EQ(sinceText(r.t, now), r.since) << r.since;
  }
  // The next date across the end of a month and of a year.
  EXPECT_EQ(untilText(at(2026, 3, 1, 8, 0), at(2026, 2, 28, 23, 0)), "amanhã às 08:00");
  EXPECT_EQ(untilText(at(2027, 1, 1, 8, 0), at(2026, 12, 31, 22, 0)), "amanhã às 08:00");
}

TEST(TrayAnnouncements, ByPreviousAndNewState) {
  test::useFixedZone();
  const Time now = at(2026, 3, 3, 10, 0);
  const std::string back = "Voltou a gravar";
  const std::string screen = "O Gravador Tavu está gravando a tela.";
  const std::string screenAndMic = "O Gravador Tavu está gravando a tela e o microfone.";
  const std::string off = "Gravação desligada";
  const std::string offBody = "Para voltar a gravar, use Ligar agora no ícone perto do relógio.";
  const std::string stopped = "Gravação parada";
  const std::string stoppedBody = "As regras de privacidade do config.json não puderam ser lidas. Corrija o arquivo, ou "
                                  "abra Configurações… no ícone e clique em Salvar.";
  const std::string pausedBody = "Ele volta a gravar sozinho nessa hora.";
  struct row {
    State previous, next;
    bool mic;
    Notes expected;
  };
  const row rows[] = {
      {StateStarting, StateOff, false, {}},
      {StateStarting, StatePaused, false, {}},
      {StateStarting, StateRecording, false, {}},
      {StateOff, StateOff, false, {}},
      {StatePaused, StatePaused, false, {}},
      {StateRecording, StateRecording, false, {}},
      {StatePaused, StateRecording, false, {{back, screen}}},
      {StateOff, StateRecording, true, {{back, screenAndMic}}},
      {StateRetrying, StateRecording, false, {}},
      {StateIdle, StateRecording, false, {}},
      {StateDiskFull, StateRecording, false, {}},
      {StateRecording, StatePaused, false, {{"Pausado até amanhã às 08:00", pausedBody}}},
      {StateOff, StatePaused, false, {{"Pausado até amanhã às 08:00", pausedBody}}},
      {StateDiskFull, StateOff, false, {{off, offBody}}},
      {StatePaused, StateOff, false, {{off, offBody}}},
      {StateRecording, StateRetrying, false, {}},
      {StateRecording, StateDiskFull, false, {}},
      {StatePaused, StateIdle, false, {}},
      {StateRecording, StateLocked, false, {}},
      {StateLocked, StateAsleep, false, {}},
      {StateLocked, StateRecording, false, {}},
      {StateAsleep, StateRecording, false, {}},
      {StateRecording, StatePrivate, false, {}},
      {StatePrivate, StateRecording, false, {}},
      {StatePaused, StatePrivate, false, {}},
      {StateRecording, 42, false, {}},
      // The stop for rules that cannot be read is told, at start too.
      {StateStarting, StateRulesUnreadable, false, {{stopped, stoppedBody}}},
      {StateRecording, StateRulesUnreadable, false, {{stopped, stoppedBody}}},
      {StateRulesUnreadable, StateRulesUnreadable, false, {}},
      {StateRulesUnreadable, StateRecording, false, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.previous << " -> " << r.next);
    FakePlatform platform;
    announceChange(r.previous, Status{r.next, at(2026, 3, 3, 9, 0), at(2026, 3, 4, 8, 0), r.mic}, now, platform);
    EXPECT_EQ(platform.notifications(), r.expected);
  }
}

TEST_F(TrayTest, AnnouncementsFollowTheReportedSequence) {
  start();
  const Time until = at(2026, 3, 3, 10, 15);
  report(StateOff, at(2026, 3, 3, 9, 0));  // the first status is silent, off included
  report(StateOff, at(2026, 3, 3, 9, 0));  // the same state again
  report(StateRecording, at(2026, 3, 3, 10, 0));
  report(StatePaused, {}, until);
  report(StateIdle, at(2026, 3, 3, 10, 1));  // a pause ending while the person is away
  report(StateRecording, at(2026, 3, 3, 10, 20));
  report(StateLocked);  // lunch: locked, asleep, back on the lock screen, unlocked
  report(StateAsleep);
  report(StateLocked);
  report(StateRecording, at(2026, 3, 3, 13, 2));
  EXPECT_EQ(platform.notifications(), (Notes{{"Voltou a gravar", "O Gravador Tavu está gravando a tela."},
                                             {"Pausado até 10:15", "Ele volta a gravar sozinho nessa hora."}}));
}

struct pauseClick {
  std::string item, until;
};

class TrayPauseTest : public TrayTest, public ::testing::WithParamInterface<pauseClick> {};

TEST_P(TrayPauseTest, ClickTurnsOnAndRewritesTheControlFile) {
  start(false, /*on=*/false);
  platform.fakeTray.click(GetParam().item);
  finish();
  EXPECT_EQ(readAll(controlPath()), "{\n  \"ligado\": true,\n  \"pausado_ate\": \"" + GetParam().until + "\"\n}");
}

INSTANTIATE_TEST_SUITE_P(Items, TrayPauseTest,
                         ::testing::Values(pauseClick{"Pausar 15 minutos", "2026-03-03T10:15:00-03:00"},
                                           pauseClick{"Pausar 1 hora", "2026-03-03T11:00:00-03:00"},
                                           pauseClick{"Pausar até amanhã às 8h", "2026-03-04T08:00:00-03:00"}));

TEST_F(TrayTest, PauseUntilMorningBeforeFourIsTheSameDay) {
  clock.set(at(2026, 3, 3, 2, 30));
  start();
  platform.fakeTray.click("Pausar até amanhã às 8h");
  finish();
  EXPECT_NE(readAll(controlPath()).find("\"pausado_ate\": \"2026-03-03T08:00:00-03:00\""), std::string::npos);
}

TEST_F(TrayTest, TurnOffFromTheMenu) {
  start();
  platform.fakeTray.click("Desligar");
  finish();
  EXPECT_EQ(readAll(controlPath()),
            "{\n  \"ligado\": false,\n  \"lembrete_em\": \"2026-03-03\",\n  \"desligado_desde\": "
            "\"2026-03-03T10:00:00-03:00\"\n}");
  EXPECT_EQ(recorder->takeSnapshot().offReason, "(desligado pela pessoa)");
  EXPECT_TRUE(log.contains("desligado (desligado pela pessoa)"));
}

TEST_F(TrayTest, TurnOnFromTheMenu) {
  start(false, /*on=*/false);
  platform.fakeTray.click("Ligar agora");
  finish();
  EXPECT_EQ(readAll(controlPath()), "{\n  \"ligado\": true\n}");
  EXPECT_TRUE(log.contains("ligado (pelo menu)"));
}

TEST_F(TrayTest, MicrophoneClickFlipsTheTickAndSavesItEvenWhileOff) {
  start(/*microphone=*/false, /*on=*/false);
  report(StateOff, at(2026, 3, 3, 9, 0));
  platform.fakeTray.click("Gravar o microfone");
  finish();
  EXPECT_TRUE(platform.fakeTray.item("Gravar o microfone").ticked);
  EXPECT_TRUE(recorder->MicrophoneEnabled());
  EXPECT_NE(readAll(settingsPath()).find("\"microfone\": true"), std::string::npos);
}

TEST_F(TrayTest, MicrophoneClicksTwiceUntickAgain) {
  start(/*microphone=*/false);
  platform.fakeTray.click("Gravar o microfone");
  platform.fakeTray.click("Gravar o microfone");
  finish();
  EXPECT_FALSE(platform.fakeTray.item("Gravar o microfone").ticked);
  EXPECT_FALSE(recorder->MicrophoneEnabled());
  EXPECT_NE(readAll(settingsPath()).find("\"microfone\": false"), std::string::npos);
}

TEST_F(TrayTest, FolderClickOpensTheRecordingsFolder) {
  start();
  platform.fakeTray.click("Abrir a pasta das gravações");
  finish();
  EXPECT_EQ(platform.opened, std::vector<std::string>{joinPath(dir.path(), "Gravações")});
}

TEST_F(TrayTest, ReportClickAsksForTodaysReportInEveryState) {
  start();
  for (const State s : {StateRecording, StatePaused, StateOff}) {
    report(s);
    platform.fakeTray.click("Ver o relatório de hoje");
  }
  finish();
  EXPECT_EQ(reportRequests, 3);
}

TEST_F(TrayTest, WeekAndSearchClicksAskForTheirPagesInEveryState) {
  start();
  for (const State s : {StateRecording, StatePaused, StateOff}) {
    report(s);
    platform.fakeTray.click("Ver a semana");
    platform.fakeTray.click("Procurar…");
    platform.fakeTray.click("Procurar…");
  }
  finish();
  EXPECT_EQ(weekRequests, 3);
  EXPECT_EQ(searchRequests, 6);
  EXPECT_EQ(reportRequests, 0);
}

TEST_F(TrayTest, CloseQuitsTheTray) {
  start(false, false);
  platform.fakeTray.click("Fechar o Gravador");
  EXPECT_EQ(platform.fakeTray.quits(), 1);
  tray.reset();
  EXPECT_FALSE(fileExists(controlPath()));
}

}  // namespace
}  // namespace gt
