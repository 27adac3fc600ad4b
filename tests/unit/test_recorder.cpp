#include <gtest/gtest.h>

#include <chrono>

#include "fakes.h"
#include "base/files.h"
#include "recorder/recorder.h"

namespace gt {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using test::at;
using test::FakeClock;
using test::FakePlatform;
using test::LogCapture;
using test::readAll;
using test::TempDir;

class Commands : public ::testing::Test {
 protected:
  void make(Control c, int64_t idleMinutes = 5) {
    Settings s = defaultSettings();
    s.Folder = dir.path();
    s.IdleMinutes = idleMinutes;
    recorder = std::make_unique<Recorder>(platform, clock, "ffmpeg.exe", s, dir.file("config.json"), c,
                                          dir.file("estado.json"), "(desligado)");
  }
  static Control on() {
    Control c;
    c.turnOn();
    return c;
  }

  TempDir dir;
  FakeClock clock{at(2026, 3, 3, 14, 5, 0)};
  FakePlatform platform;
  LogCapture log;
  std::unique_ptr<Recorder> recorder;
};

TEST_F(Commands, DiskFullLogsAndNudgesOnlyOnAChange) {
  make(on());
  recorder->SetDiskFull(true);
  EXPECT_TRUE(recorder->signals().takeNudge());
  recorder->SetDiskFull(true);
  EXPECT_FALSE(recorder->signals().takeNudge());
  recorder->SetDiskFull(false);
  EXPECT_TRUE(recorder->signals().takeNudge());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"disco quase cheio: true", "disco quase cheio: false"}));
}

TEST_F(Commands, TurnOffSavesAndTheReminderWaitsForTheNextDay) {
  make(on());
  recorder->TurnOff("(desligado pela pessoa)");
  EXPECT_EQ(log.lines().at(0), "desligado (desligado pela pessoa)");
  EXPECT_EQ(readAll(dir.file("estado.json")),
            "{\n  \"ligado\": false,\n  \"lembrete_em\": \"2026-03-03\",\n"
            "  \"desligado_desde\": \"2026-03-03T14:05:00-03:00\"\n}");
  snapshot s = recorder->takeSnapshot();
  EXPECT_FALSE(s.on);
  EXPECT_FALSE(s.remindDue);
  EXPECT_EQ(s.offReason, "(desligado pela pessoa)");
  clock.advance(hours(10));  // past midnight
  EXPECT_TRUE(recorder->takeSnapshot().remindDue);
}

TEST_F(Commands, PauseForOneHourThenTurnOnEndsThePause) {
  make(on());
  recorder->PauseFor(hours(1));
  EXPECT_EQ(log.lines().at(0), "pausado até 03/03 15:05");
  snapshot s = recorder->takeSnapshot();
  EXPECT_TRUE(s.on);
  EXPECT_TRUE(s.paused);
  EXPECT_TRUE(sameInstant(s.pausedUntil, at(2026, 3, 3, 15, 5, 0)));
  recorder->TurnOn("pelo menu");
  EXPECT_EQ(log.lines().at(1), "ligado (pelo menu)");
  EXPECT_FALSE(recorder->takeSnapshot().paused);
  EXPECT_EQ(readAll(dir.file("estado.json")), "{\n  \"ligado\": true\n}");
}

TEST_F(Commands, PauseEndsExactlyAtItsEnd) {
  make(on());
  recorder->PauseFor(hours(1));
  clock.advance(hours(1));
  EXPECT_FALSE(recorder->takeSnapshot().paused);
  EXPECT_TRUE(log.contains("pausa vencida ou fora do limite, descartada"));
}

TEST_F(Commands, OffWithoutAnOffTimeTakesTheTimeOfEachSnapshot) {
  Control c;
  c.On = false;
  make(c);
  EXPECT_TRUE(sameInstant(recorder->takeSnapshot().offSince, clock.now()));
  clock.advance(seconds(30));
  EXPECT_TRUE(sameInstant(recorder->takeSnapshot().offSince, clock.now()));
}

TEST_F(Commands, MicrophoneIsSavedWithTheWholeSettings) {
  make(on());
  recorder->SetMicrophone(true);
  EXPECT_TRUE(recorder->MicrophoneEnabled());
  EXPECT_NE(readAll(dir.file("config.json")).find("\"microfone\": true"), std::string::npos);
  EXPECT_EQ(log.lines().at(0), "microfone: true");
}

TEST_F(Commands, TheMicrophoneItemNeverWritesOverABrokenFile) {
  make(on());
  for (const std::string& broken : {std::string(R"({"titulos_privados": ["Banco")"),
                                    std::string(R"({"quadros_por_segundo": "4", "titulos_privados": ["Banco"]})")}) {
    test::writeAll(dir.file("config.json"), broken);
    recorder->SetMicrophone(true);
    EXPECT_TRUE(recorder->MicrophoneEnabled());
    EXPECT_EQ(readAll(dir.file("config.json")), broken);
  }
  EXPECT_EQ(log.lines().at(0).rfind("config.json não foi regravado, porque não pôde ser lido: ", 0), 0u)
      << log.lines().at(0);
}

TEST_F(Commands, FailedSaveKeepsTheChangeInMemory) {
  Settings s = defaultSettings();
  s.Folder = dir.path();
  recorder = std::make_unique<Recorder>(platform, clock, "ffmpeg.exe", s, dir.file("config.json"), on(),
                                        dir.file("falta/estado.json"), "(desligado)");
  recorder->TurnOff("(desligado pela pessoa)");
  EXPECT_FALSE(recorder->takeSnapshot().on);
  EXPECT_EQ(log.lines().at(0).rfind("não salvou estado.json: ", 0), 0u);
  EXPECT_EQ(log.lines().at(1), "desligado (desligado pela pessoa)");
}

TEST_F(Commands, ReportKeepsTheReasonUnlessANewOneIsGiven) {
  make(on());
  EXPECT_EQ(recorder->StopReason(), "(app aberto, versão 1.5.0)");
  std::vector<std::pair<State, std::string>> seen;
  recorder->setOnStatus([&](const Status& st) { seen.emplace_back(st.state, recorder->StopReason()); });
  recorder->report(StateRecording, clock.now(), Time{}, false, "");
  recorder->report(StateIdle, clock.now(), Time{}, false, "(sem uso)");
  EXPECT_EQ(seen, (std::vector<std::pair<State, std::string>>{{StateRecording, "(app aberto, versão 1.5.0)"},
                                                              {StateIdle, "(sem uso)"}}));
  EXPECT_EQ(recorder->CurrentState(), StateIdle);
}

TEST_F(Commands, IdleStopNeedsALimit) {
  make(on(), 0);
  platform.idle = hours(5);
  EXPECT_FALSE(recorder->isIdle());
  make(on(), 5);
  platform.idle = std::chrono::minutes(5);
  EXPECT_TRUE(recorder->isIdle());
}

TEST_F(Commands, WaitTakesANudgeAndSeesQuit) {
  make(on());
  recorder->signals().nudge();
  recorder->signals().nudge();  // dropped: one is already pending
  EXPECT_TRUE(recorder->wait(hours(1)));
  EXPECT_FALSE(recorder->signals().takeNudge());
  recorder->signals().setQuit();
  EXPECT_FALSE(recorder->wait(hours(1)));
  EXPECT_TRUE(recorder->wait(Duration::zero()) == false);
}

TEST_F(Commands, ShutdownWithoutALoopGivesUpAfterTwelveSeconds) {
  make(on());
  std::thread t([this] { recorder->Shutdown(); });
  EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(12)));
  t.join();
  recorder->markDone();
  recorder->Shutdown();  // a second call returns at once
}

TEST_F(Commands, SessionChangesLogWhatTheyDoAndRepeatsChangeNothing) {
  make(on());
  recorder->setRecording(true);
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::Locked));
  EXPECT_TRUE(recorder->signals().takeNudge());
  EXPECT_TRUE(recorder->takeSnapshot().locked);
  EXPECT_FALSE(recorder->SessionChanged(SessionChange::Locked));  // announced twice
  EXPECT_FALSE(recorder->signals().takeNudge());
  recorder->setRecording(false);
  recorder->SetDiskFull(true);
  recorder->SessionChanged(SessionChange::Unlocked);  // the low disk still holds recording back
  recorder->SetDiskFull(false);
  recorder->SessionChanged(SessionChange::Suspending);
  EXPECT_TRUE(recorder->takeSnapshot().asleep);
  EXPECT_FALSE(recorder->takeSnapshot().locked);
  recorder->SessionChanged(SessionChange::Resumed);
  recorder->PauseFor(hours(1));
  recorder->SessionChanged(SessionChange::Disconnected);
  recorder->SessionChanged(SessionChange::Connected);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"tela bloqueada, parando", "disco quase cheio: true", "tela desbloqueada",
                                      "disco quase cheio: false", "computador em suspensão",
                                      "computador voltou da suspensão, gravando de novo", "pausado até 03/03 15:05",
                                      "sessão desconectada", "sessão conectada de novo"}));
  EXPECT_FALSE(recorder->takeSnapshot().locked);
}

TEST_F(Commands, ALoopActsOnASessionChangeWhenItReportsAfterSeeingIt) {
  make(on());
  EXPECT_TRUE(recorder->waitActedOn(Duration::zero())) << "nothing to act on";
  recorder->SessionChanged(SessionChange::Suspending);
  recorder->report(StateRecording, clock.now(), Time{}, false, "");  // a pass from before
  EXPECT_FALSE(recorder->waitActedOn(Duration::zero()));
  recorder->takeSnapshot();
  recorder->report(StateAsleep, Time{}, Time{}, false, "(computador em suspensão)");
  EXPECT_TRUE(recorder->waitActedOn(Duration::zero()));
}

TEST_F(Commands, IdleTimeCountsFromTheSessionsReturn) {
  make(on());
  platform.idle = hours(2);
  recorder->SessionChanged(SessionChange::Locked);
  EXPECT_EQ(recorder->idleTime(), hours(2));
  clock.advance(hours(1));
  recorder->SessionChanged(SessionChange::Unlocked);
  EXPECT_EQ(recorder->idleTime(), Duration::zero());
  clock.advance(seconds(90));
  EXPECT_EQ(recorder->idleTime(), seconds(90));
  platform.idle = seconds(4);  // input since
  EXPECT_EQ(recorder->idleTime(), seconds(4));
}

TEST_F(Commands, AFolderThatCannotBeMadeWritesNothingAndChangesNothing) {
  make(on());
  test::writeAll(dir.file("um arquivo"), "x");
  Settings next = recorder->settingsCopy();
  next.FramesPerSecond = 5;
  next.Folder = joinPath(dir.file("um arquivo"), "gravações");
  const Error e = recorder->ApplySettings(next);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.message().rfind("não foi possível criar a pasta: ", 0), 0u) << e.message();
  EXPECT_NE(e.message().find(dir.file("um arquivo")), std::string::npos) << e.message();
  EXPECT_EQ(readAll(dir.file("config.json")), "<missing>");
  EXPECT_EQ(recorder->settingsCopy().FramesPerSecond, 2);
  EXPECT_EQ(recorder->folder(), dir.path());
  EXPECT_FALSE(recorder->signals().takeNudge());
  EXPECT_EQ(recorder->settingsVersion(), 0u);
}

// The folders files of a stretch of time may be in: the one in use, and each
// one left for another since.
TEST_F(Commands, TheFoldersLeftAreKeptWithWhenTheyWereLeft) {
  make(on());
  const Time start = clock.now();
  EXPECT_EQ(recorder->foldersSince(start), std::vector<std::string>{dir.path()});
  clock.advance(std::chrono::minutes(10));
  Settings next = recorder->settingsCopy();
  next.Folder = dir.file("nova");
  ASSERT_FALSE(recorder->ApplySettings(next));
  const Time changed = clock.now();
  clock.advance(std::chrono::minutes(10));
  next.Folder = dir.file("terceira");
  ASSERT_FALSE(recorder->ApplySettings(next));
  EXPECT_EQ(recorder->foldersSince(start),
            (std::vector<std::string>{dir.file("terceira"), dir.file("nova"), dir.path()}));
  EXPECT_EQ(recorder->foldersSince(addSeconds(changed, 1)),
            (std::vector<std::string>{dir.file("terceira"), dir.file("nova")}));
  EXPECT_EQ(recorder->foldersSince(clock.now()), (std::vector<std::string>{dir.file("terceira"), dir.file("nova")}));
  EXPECT_EQ(recorder->foldersSince(addSeconds(clock.now(), 1)), std::vector<std::string>{dir.file("terceira")});
}

TEST_F(Commands, TheSameSettingsWriteNothingAndLogNothing) {
  make(on());
  EXPECT_FALSE(recorder->ApplySettings(recorder->settingsCopy()));
  EXPECT_EQ(readAll(dir.file("config.json")), "<missing>");
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(recorder->signals().takeNudge());
}

TEST_F(Commands, TheWindowShowsTheFileAsItIsNowOrElseTheSettingsInUse) {
  make(on());
  test::writeAll(dir.file("config.json"), "{\"quadros_por_segundo\": 7, \"titulos_privados\": [\"Banco\"]}");
  const Settings shown = recorder->settingsInFile();
  EXPECT_EQ(shown.FramesPerSecond, 7);
  EXPECT_EQ(shown.PrivateTitles, std::vector<std::string>{"Banco"});
  EXPECT_EQ(recorder->settingsCopy().FramesPerSecond, 2);  // a hand edit counts only once saved
  test::writeAll(dir.file("config.json"), "{\"quadros_por_segundo\": ");
  EXPECT_EQ(recorder->settingsInFile(), recorder->settingsCopy());
  EXPECT_EQ(readAll(dir.file("config.json")), "{\"quadros_por_segundo\": ");
}

}  // namespace
}  // namespace gt
