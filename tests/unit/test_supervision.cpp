#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "recorder/encoder_runner.h"
#include "fake_windows.h"
#include "fakes.h"
#include "base/env.h"
#include "base/files.h"
#include "recorder/recorder.h"
#include "state/json.h"

namespace gt {
namespace {

using std::chrono::seconds;
using test::at;
using test::FakeClock;
using test::FakePlatform;
using test::LogCapture;
using test::readAll;
using test::TempDir;
using test::writeAll;

// One scripted encoder run: how long it lasts (simulated) unless stopped, and
// how it ends when it runs out.
struct Script {
  Duration lasts;
  RunOutcome end;
  std::function<void(Recorder&)> atEnd = nullptr;  // runs when the run ends by itself
  std::function<void(Recorder&)> atStart = nullptr;  // runs once the run has begun
};

class ScriptedEncoder final : public EncoderRunner {
 public:
  RunOutcome runFFmpeg(RunHost& host, const EncoderJob& job) override {
    // The supervision loop hands itself in.
    Recorder& r = static_cast<Recorder&>(host);
    const std::string& device = job.device;
    const Duration micRetry = job.micRetry;
    Script s;
    {
      std::lock_guard<std::mutex> lock(mu);
      runs.push_back({device, micRetry, r.StopReason(), job.args, job.folder, r.clock().monotonic()});
      if (!refusal.empty() && !device.empty()) {
        s = Script{seconds(1), RunOutcome{false, Error(refusal)}};
      } else if (scripts.empty()) {
        s = Script{seconds(3600), {}};
      } else {
        s = scripts.front();
        scripts.pop_front();
      }
    }
    mostActive = std::max(mostActive.load(), ++active);
    r.setRecording(true);
    if (s.atStart) s.atStart(r);
    // Stopped on request by a nudge, quit or the microphone retry timer.
    const Duration limit = micRetry > Duration::zero() ? std::min(s.lasts, micRetry) : s.lasts;
    const Wake w = r.signals().waitWake(limit);
    if (w != Wake::Elapsed && slowStops > 0) {
      --slowStops;
      stopping = true;
      r.clock().sleepFor(seconds(3));  // finishing the file
    }
    r.setRecording(false);
    --active;
    if (w != Wake::Elapsed || (micRetry > Duration::zero() && micRetry <= s.lasts)) return RunOutcome{true, {}};
    if (s.atEnd) s.atEnd(r);
    return s.end;
  }
  std::string findMicrophone(const std::string&, const std::string& wanted) override {
    std::function<void()> during;
    std::string found;
    {
      std::lock_guard<std::mutex> lock(mu);
      ++lookups;
      wantedDevices.push_back(wanted);
      during = std::exchange(duringLookup, nullptr);
      found = microphone;
    }
    if (during) during();
    return found;
  }
  std::vector<audioDevice> listMicrophones(const std::string&) override { return {{microphone, ""}}; }

  // As the real one: a copy up to keep replaces the file; nothing to keep
  // removes it.
  Error cutRecording(const std::string&, const std::string& file, Duration keep) override {
    std::lock_guard<std::mutex> lock(mu);
    cuts.push_back({file, keep});
    if (held) return Error("O arquivo já está sendo usado por outro processo.");
    if (keep < std::chrono::milliseconds(1)) return removeFile(file);
    return cutFails ? Error("exit status 1: Permission denied") : Error();
  }
  bool cutFails = false;          // a copy fails; the file can still be removed
  std::atomic<bool> held{false};  // another program holds the file: nothing can be done to it
  // When set, every run with a microphone fails after 1 s with this text.
  std::string refusal;

  struct Cut {
    std::string file;
    Duration keep;
  };
  std::vector<Cut> cuts;
  struct Run {
    std::string device;
    Duration micRetry;
    std::string stopReason;
    std::vector<std::string> args;
    std::string folder;
    Duration startedAt;  // monotonic
  };
  std::mutex mu;
  std::deque<Script> scripts;
  std::vector<Run> runs;
  std::string microphone = "Microfone (USB)";
  std::function<void()> duringLookup;  // runs in the next lookup, as the listing takes its second
  int lookups = 0;
  std::vector<std::string> wantedDevices;  // what each lookup was asked for
  std::atomic<int> active{0}, mostActive{0};  // encoder runs at the same time
  std::atomic<int> slowStops{0};              // the next graceful stops take 3 s each
  std::atomic<bool> stopping{false};
};

RunOutcome failed(const std::string& text) { return RunOutcome{false, Error(text)}; }
RunOutcome stalled() { return RunOutcome{false, Error(errStalled, "travado: sem saída")}; }

class Loop : public ::testing::Test {
 protected:
  void start(Control control, bool mic = false, int64_t idleMinutes = 5, std::string offReason = "(desligado)") {
    Settings s = defaultSettings();
    s.Folder = dir.path();
    s.Microphone = mic;
    s.IdleMinutes = idleMinutes;
    s.PrivateTitles = {"segredo"};
    userBefore = getEnv("USERNAME");
    test::setEnv("USERNAME", "ana");  // the files this program writes are "ana <time>.mkv"
    recorder = std::make_unique<Recorder>(platform, clock, "ffmpeg.exe", s, dir.file("config.json"), control,
                                          dir.file("estado.json"), offReason, windows);
    recorder->setRulesReading(rules);
    recorder->setOnStatus([this](const Status& st) {
      std::lock_guard<std::mutex> lock(mu);
      reports.push_back({st, recorder->StopReason()});
    });
    loop = std::thread([this] { recorder->Run(encoder); });
  }
  void TearDown() override {
    if (notice.joinable()) notice.join();
    if (loop.joinable()) {
      recorder->signals().setQuit();
      loop.join();
    }
    if (recorder) test::setEnv("USERNAME", userBefore);
  }
  static Control on() {
    Control c;
    c.turnOn();
    return c;
  }
  // Steps the loop through its next n waits and returns their lengths.
  std::vector<Duration> waits(int n) {
    std::vector<Duration> out;
    for (int i = 0; i < n; ++i) {
      auto d = clock.runUntilNextWait();
      if (!d) {
        ADD_FAILURE() << "the loop began no wait";
        break;
      }
      out.push_back(*d);
    }
    return out;
  }
  struct Report {
    Status status;
    std::string reason;
  };
  std::vector<Report> got() {
    std::lock_guard<std::mutex> lock(mu);
    return reports;
  }
  // Waits in real time (bounded) for what the loop's task does without the
  // simulated clock moving.
  static bool eventually(const std::function<bool()>& done, int milliseconds = 5000) {
    for (int i = 0; i < milliseconds; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Starts recording, the run's file from 14:00:00, seen clear at 14:00:10
  // and then with a private window; returns once the loop has stopped for it.
  std::string recordTenSecondsThenAPrivateWindow() {
    start(on());
    EXPECT_TRUE(eventually([&] { return recordingRun(1); }));
    const std::string file = dir.file("ana 2026-03-03 14-00-00.mkv");
    test::writeAll(file, "video");
    clock.advance(seconds(10));
    EXPECT_FALSE(recorder->CheckPrivateWindows());
    windows.set({test::window("x.exe", "Meu segredo")});
    EXPECT_TRUE(recorder->CheckPrivateWindows());
    EXPECT_TRUE(eventually([&] { return reported(StatePrivate); }));
    return file;
  }
  bool reported(State state) {
    const auto r = got();
    return !r.empty() && r.back().status.state == state;
  }
  size_t runCount() {
    std::lock_guard<std::mutex> lock(encoder.mu);
    return encoder.runs.size();
  }
  // Recording in the n-th run, or a later one: a change that comes while a
  // pass begins leaves a nudge that restarts the new run once.
  bool recordingRun(size_t n) { return runCount() >= n && recorder->IsRecording(); }
  // The loop has reported what it made of the last session change.
  bool actedOn() {
    return eventually([&] { return recorder->waitActedOn(Duration::zero()); });
  }
  int count(State state) {
    int n = 0;
    for (const auto& x : got()) n += x.status.state == state;
    return n;
  }

  TempDir dir;
  test::FakeWindows windows;
  FakeClock clock{at(2026, 3, 3, 14, 0, 0)};
  FakePlatform platform;
  LogCapture log;
  ScriptedEncoder encoder;
  std::unique_ptr<Recorder> recorder;
  std::thread loop;
  std::mutex mu;
  std::vector<Report> reports;
  std::thread notice;  // a session notice that comes from another task
  std::string userBefore;
  RulesReading rules;  // what start-up made of config.json's rules
};

std::vector<Duration> secs(std::initializer_list<int> list) {
  std::vector<Duration> out;
  for (int s : list) out.push_back(seconds(s));
  return out;
}

TEST_F(Loop, QuickFailuresBackOffDoublingToAMinute) {
  for (int i = 0; i < 6; ++i) encoder.scripts.push_back({seconds(3), failed("exit status 1: erro")});
  start(on());
  // Each failed run (3 s) is followed by its back-off, whose first 2 s wait
  // for a notice that the session went away.
  EXPECT_EQ(waits(18), secs({3, 2, 3, 3, 2, 8, 3, 2, 18, 3, 2, 38, 3, 2, 58, 3, 2, 58}));
  const auto r = got();
  int retrying = 0;
  for (const auto& x : r) {
    if (x.status.state == StateRetrying) {
      ++retrying;
      EXPECT_EQ(x.reason, "(a gravação falhou, tentando de novo)");
    }
  }
  EXPECT_EQ(retrying, 6);
  EXPECT_TRUE(log.contains("gravação parou: exit status 1: erro"));
}

TEST_F(Loop, ALongRunResetsTheBackOff) {
  encoder.scripts = {{seconds(3), failed("a")}, {seconds(3), failed("b")}, {seconds(25), failed("c")},
                     {seconds(3), failed("d")}};
  start(on());
  // After the 25 s run the next run starts once the grace for a lock notice
  // has passed, and the back-off is 5 s again.
  EXPECT_EQ(waits(11), secs({3, 2, 3, 3, 2, 8, 25, 2, 3, 2, 3}));
}

TEST_F(Loop, StallWaitsDoubleToTenMinutesAndAnotherEndingResetsThem) {
  for (int i = 0; i < 7; ++i) encoder.scripts.push_back({seconds(100), stalled()});
  encoder.scripts.push_back({seconds(3), failed("x")});
  encoder.scripts.push_back({seconds(100), stalled()});
  start(on());
  EXPECT_EQ(waits(19), secs({100, 60, 100, 120, 100, 240, 100, 480, 100, 600, 100, 600, 100, 600, 3, 2, 3, 100, 60}));
  bool sawReason = false;
  for (const auto& x : got()) sawReason |= x.reason == "(o vídeo parou de crescer, tentando de novo)";
  EXPECT_TRUE(sawReason);
}

// A UAC prompt, Ctrl+Alt+Del or a lock screen without notice: the screen
// grabber fails and the encoder ends (or its frames stand still). The desktop
// is looked at every second instead of backing off, and the next run starts
// at the first look that finds it the person's again; a quick failure then
// counts against neither the back-off nor the microphone.
TEST_F(Loop, TheSecureDesktopIsLookedAtEverySecondAndRecordingComesBackAtOnce) {
  struct Case {
    RunOutcome end;
    Duration lasts;
  } cases[] = {{failed("exit status 1: [gdigrab @ 01] Failed to capture image (error 5)"), seconds(3)},
               {failed("exit status 1: [gdigrab @ 01] Failed to capture image (error 5)"), seconds(300)},
               {stalled(), seconds(300)}};
  for (const Case& c : cases) {
    encoder.scripts = {{c.lasts, c.end, [this](Recorder&) { platform.usersDesktop = false; }},
                       {seconds(3), failed("exit status 1: erro")}};
    start(on(), /*mic=*/true);
    EXPECT_EQ(waits(2), (std::vector<Duration>{c.lasts, seconds(1)}));
    ASSERT_TRUE(clock.awaitNextWait());
    platform.usersDesktop = true;  // closes during the second wait
    EXPECT_EQ(waits(2), (std::vector<Duration>{seconds(1), seconds(3)}));  // the look that finds it, the next run
    EXPECT_TRUE(eventually([&] { return runCount() == 2; }));
    // The failure after it backs off from the start, with the microphone.
    EXPECT_EQ(waits(2), secs({2, 3}));
    {
      std::lock_guard<std::mutex> lock(encoder.mu);
      EXPECT_EQ(encoder.runs[1].device, "Microfone (USB)");
    }
    EXPECT_TRUE(log.contains("a tela segura do Windows está na frente (UAC, Ctrl+Alt+Del ou bloqueio), esperando ela sair"));
    EXPECT_TRUE(log.contains("a tela segura saiu, gravando de novo"));
    bool told = false;
    for (const auto& x : got()) told |= x.reason == "(tela segura do Windows na frente)";
    EXPECT_TRUE(told);
    recorder->signals().setQuit();
    loop.join();
    std::lock_guard<std::mutex> lock(encoder.mu);
    encoder.runs.clear();
  }
}

// Windows' privacy settings keep the microphone from desktop programs: the
// listing names it, its capture cannot start. The run goes on at once without
// it and without a retry every ten minutes; the person is told once; a new
// choice, or the session's return, tries it again.
TEST_F(Loop, AMicrophoneThatWindowsRefusesIsToldOnceAndNotRetriedEveryTenMinutes) {
  encoder.refusal =
      "exit status 1: [dshow @ 01] Could not run graph (sometimes caused by a device already in use by other "
      "application)\naudio=Microfone (USB): I/O error";
  start(on(), /*mic=*/true);
  EXPECT_EQ(waits(1), secs({1}));
  auto devices = [&] {
    std::lock_guard<std::mutex> lock(encoder.mu);
    std::vector<std::string> out;
    for (const auto& r : encoder.runs) out.push_back(r.device + (r.micRetry > Duration::zero() ? " (retry)" : ""));
    return out;
  };
  // The second run at once, for as long as it lasts: no retry timer.
  ASSERT_TRUE(eventually([&] { return runCount() >= 2 && recorder->IsRecording(); }));
  EXPECT_EQ(devices(), (std::vector<std::string>{"Microfone (USB)", ""}));
  const auto told = platform.notifications();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, "O Windows não deixa usar o microfone");
  EXPECT_NE(told[0].second.find("Configurações > Privacidade e segurança > Microfone"), std::string::npos);
  EXPECT_TRUE(log.contains("o Windows não deixa usar o microfone (privacidade), gravando sem som"));

  // Another microphone chosen: tried, refused again, and the person is not
  // told twice.
  Settings next = recorder->settingsCopy();
  next.MicrophoneDevice = "Headset";
  ASSERT_FALSE(recorder->ApplySettings(next));
  ASSERT_TRUE(eventually([&] { return runCount() >= 3; }));
  waits(1);
  ASSERT_TRUE(eventually([&] { return runCount() >= 4 && recorder->IsRecording(); }));
  // A lock and an unlock: tried again.
  recorder->SessionChanged(SessionChange::Locked);
  ASSERT_TRUE(actedOn());
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(eventually([&] { return runCount() >= 5; }));
  waits(1);
  ASSERT_TRUE(eventually([&] { return runCount() >= 6 && recorder->IsRecording(); }));
  EXPECT_EQ(devices(), (std::vector<std::string>{"Microfone (USB)", "", "Microfone (USB)", "", "Microfone (USB)", ""}));
  EXPECT_EQ(platform.notifications().size(), 1u);
}

TEST_F(Loop, MicrophoneFallsBackAfterTwoQuickFailuresAndIsLookedForAgain) {
  encoder.scripts = {{seconds(3), failed("mic")}, {seconds(3), failed("mic")}, {seconds(3600), {}},
                     {seconds(3600), {}}};
  start(on(), /*mic=*/true);
  EXPECT_EQ(waits(7), secs({3, 2, 3, 3, 2, 8, 600}));  // the third run stops itself after 600 s
  waits(1);  // the fourth run begins
  std::lock_guard<std::mutex> lock(encoder.mu);
  ASSERT_EQ(encoder.runs.size(), 4u);
  EXPECT_EQ(encoder.runs[0].device, "Microfone (USB)");
  EXPECT_EQ(encoder.runs[1].device, "Microfone (USB)");
  EXPECT_EQ(encoder.runs[2].device, "");
  EXPECT_EQ(encoder.runs[2].micRetry, seconds(600));
  EXPECT_EQ(encoder.runs[3].device, "Microfone (USB)");
  EXPECT_EQ(encoder.runs[3].micRetry, Duration::zero());
  EXPECT_EQ(encoder.lookups, 3);
}

TEST_F(Loop, MissingMicrophoneRecordsWithoutItAndRetriesInTenMinutes) {
  encoder.microphone = "";
  start(on(), true);
  waits(1);
  const auto r = got();
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back().status.state, StateRecording);
  EXPECT_FALSE(r.back().status.Microphone);
  std::lock_guard<std::mutex> lock(encoder.mu);
  EXPECT_EQ(encoder.runs[0].micRetry, seconds(600));
}

TEST_F(Loop, OffReportsEveryThirtySecondsWithTheOffTimeAndReason) {
  Control c;
  c.turnOff(at(2026, 3, 2, 18, 0, 0));
  c.RemindedOn = "2026-03-03";
  start(c, false, 5, "(desligado pela pessoa)");
  EXPECT_EQ(waits(3), secs({30, 30, 30}));
  for (const auto& x : got()) {
    EXPECT_EQ(x.status.state, StateOff);
    EXPECT_TRUE(sameInstant(x.status.Since, at(2026, 3, 2, 18, 0, 0)));
    EXPECT_EQ(x.reason, "(desligado pela pessoa)");
  }
  EXPECT_TRUE(encoder.runs.empty());
}

TEST_F(Loop, OffWithAPauseIsOff) {
  Control c;
  c.On = false;
  c.PausedUntil = at(2026, 3, 3, 15, 0, 0);
  c.RemindedOn = "2026-03-03";
  start(c);
  waits(1);
  EXPECT_EQ(got().at(0).status.state, StateOff);
}

TEST_F(Loop, APauseWaitsAtMostThirtySecondsThenRecords) {
  Control c = on();
  c.PausedUntil = addSeconds(clock.now(), 70);
  start(c);
  EXPECT_EQ(waits(3), secs({30, 30, 10}));
  waits(1);
  const auto r = got();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].status.state, StatePaused);
  EXPECT_EQ(r[0].reason, "(pausado pela pessoa até 03/03 14:01)");
  EXPECT_TRUE(sameInstant(r[0].status.Until, addSeconds(at(2026, 3, 3, 14, 0, 0), 70)));
  EXPECT_EQ(r[3].status.state, StateRecording);
  EXPECT_TRUE(log.contains("pausa vencida ou fora do limite, descartada"));
}

TEST_F(Loop, ANudgeDuringAPauseCutsTheWaitShort) {
  Control c = on();
  c.PausedUntil = addSeconds(clock.now(), 3600);
  start(c);
  waits(1);  // 30 s pass; the second report follows
  for (int i = 0; i < 1000 && got().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  recorder->SetMicrophone(true);
  // The third report comes without the clock moving.
  for (int i = 0; i < 1000 && got().size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const auto r = got();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2].status.state, StatePaused);
  EXPECT_TRUE(sameInstant(clock.now(), addSeconds(at(2026, 3, 3, 14, 0, 0), 30)));
}

TEST_F(Loop, NudgeStopsTheRunAndTheNextPassRecordsAgainWithAnEmptyReason) {
  start(on());
  auto runsSoFar = [this] {
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard<std::mutex> lock(encoder.mu);
        if (!encoder.runs.empty() && recorder->IsRecording()) return encoder.runs.size();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return size_t{0};
  };
  ASSERT_EQ(runsSoFar(), 1u);
  recorder->TurnOn("pelo menu");
  for (int i = 0; i < 2000 && runsSoFar() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::lock_guard<std::mutex> lock(encoder.mu);
  ASSERT_EQ(encoder.runs.size(), 2u);
  EXPECT_EQ(encoder.runs[0].stopReason, "(app aberto, versão 1.5.0)");
  EXPECT_EQ(encoder.runs[1].stopReason, "");
}

TEST_F(Loop, DiskFullWaitsThirtySeconds) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  recorder->SetDiskFull(true);
  ASSERT_TRUE(eventually([&] { return reported(StateDiskFull); }));
  EXPECT_EQ(waits(2), secs({30, 30}));
  EXPECT_EQ(got().back().status.state, StateDiskFull);
  EXPECT_EQ(got().back().reason, "(disco quase cheio)");
}

// Rules the person wrote that cannot be read stop recording: none of them
// may go unheeded. The file is read again every 3 s, and once it can be read
// its settings are the ones in use and recording comes back.
TEST_F(Loop, RulesThatCannotBeReadStopRecordingUntilTheFileIsMended) {
  const std::string broken = R"({"titulos_privados": ["segredo", "banco")";
  writeAll(dir.file("config.json"), broken);
  rules = readSettingsFile(dir.file("config.json")).rules;
  ASSERT_EQ(rules.unreadable, "JSON inválido perto do byte 41");
  start(on());
  ASSERT_TRUE(eventually([&] { return reported(StateRulesUnreadable); }));
  EXPECT_EQ(got().back().reason, "(regras de privacidade ilegíveis em config.json: JSON inválido perto do byte 41)");
  EXPECT_EQ(waits(3), secs({3, 3, 3}));
  EXPECT_EQ(runCount(), 0u);
  EXPECT_EQ(count(StateRulesUnreadable), 1);
  // The microphone item leaves the broken file as it is.
  recorder->SetMicrophone(true);
  EXPECT_EQ(readAll(dir.file("config.json")), broken);
  EXPECT_TRUE(log.contains("config.json não foi regravado, porque não pôde ser lido: JSON inválido perto do byte 41"))
      << ::testing::PrintToString(log.lines());
  ASSERT_TRUE(eventually([&] { return reported(StateRulesUnreadable); }));
  EXPECT_EQ(runCount(), 0u);

  writeAll(dir.file("config.json"),
           R"({"titulos_privados": ["segredo", "banco"], "quadros_por_segundo": 4, "pasta": )" +
               jsonString(dir.path()) + "}");
  clock.runUntilNextWait();
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  EXPECT_EQ(recorder->settingsCopy().PrivateTitles, (std::vector<std::string>{"segredo", "banco"}));
  EXPECT_EQ(recorder->settingsCopy().FramesPerSecond, 4);
  EXPECT_TRUE(log.contains("config.json lido de novo: as regras de privacidade valem, e a gravação volta"));
}

TEST_F(Loop, SavingTheSettingsWindowMendsABrokenFile) {
  writeAll(dir.file("config.json"), "{\"programas_privados\": 7}");
  rules = readSettingsFile(dir.file("config.json")).rules;
  ASSERT_EQ(rules.unreadable, "valor de \"programas_privados\" é número, esperado lista de textos");
  start(on());
  ASSERT_TRUE(eventually([&] { return reported(StateRulesUnreadable); }));
  // "Salvar" with nothing changed still writes the file.
  ASSERT_FALSE(recorder->ApplySettings(recorder->settingsCopy()));
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  Settings back;
  ASSERT_FALSE(readSettings(dir.file("config.json"), back));
  EXPECT_EQ(back, recorder->settingsCopy());
  EXPECT_EQ(readSettingsFile(dir.file("config.json")).rules, RulesReading{});
  EXPECT_TRUE(log.contains("config.json corrigido pelas configurações"));
  EXPECT_TRUE(log.contains("as regras de privacidade valem de novo, e a gravação volta"));
}

TEST_F(Loop, RulesLeftOutAreToldOnceAndTheOthersHold) {
  rules.skipped = {"o item 2 de \"programas_privados\" não é um texto entre aspas"};
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  EXPECT_EQ(platform.notifications(),
            (std::vector<std::pair<std::string, std::string>>{
                {"Uma regra de privacidade ficou de fora",
                 "No config.json, o item 2 de \"programas_privados\" não é um texto entre aspas. As outras regras "
                 "valem. Corrija em Configurações…"}}));
}

TEST_F(Loop, IdleStopsUntilInputReturns) {
  platform.idle = std::chrono::minutes(7);
  start(on());
  EXPECT_EQ(waits(3), secs({1, 1, 1}));
  {
    const auto r = got();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status.state, StateIdle);
    EXPECT_EQ(r[0].reason, "(sem uso)");
    EXPECT_TRUE(sameInstant(r[0].status.Since, at(2026, 3, 3, 13, 53, 0)));
  }
  platform.idle = seconds(0);
  waits(1);
  EXPECT_TRUE(eventually([&] { return reported(StateRecording); }));
  EXPECT_TRUE(log.contains("uso voltou"));
}

TEST_F(Loop, IdleLimitZeroNeverStops) {
  platform.idle = std::chrono::hours(10);
  start(on(), false, 0);
  waits(1);
  EXPECT_EQ(got().at(0).status.state, StateRecording);
}

TEST_F(Loop, QuitEndsTheLoopFromAnyWaitAndSetsDone) {
  Control c;
  c.turnOff(clock.now());
  c.RemindedOn = "2026-03-03";
  start(c);
  for (int i = 0; i < 2000 && got().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  recorder->Shutdown();  // while the loop waits its 30 s
  loop.join();
  EXPECT_TRUE(recorder->signals().doneSet());
  EXPECT_EQ(got().size(), 1u);
}

TEST_F(Loop, ReminderComesOnceADayToSomeoneWhoIsThere) {
  Control c;
  c.turnOff(at(2026, 3, 2, 18, 0, 0));
  c.RemindedOn = "2026-03-02";
  platform.answers.push_back({7 /* IDNO */, {}});
  platform.idle = seconds(61);
  start(c);
  waits(1);
  EXPECT_TRUE(platform.boxes.empty());
  platform.idle = seconds(60);
  waits(1);
  ASSERT_EQ(platform.waitBoxes(1), 1u);
  waits(2);
  EXPECT_EQ(platform.waitBoxes(2), 1u) << "one reminder a day";
  EXPECT_EQ(platform.boxes[0].first,
            "O Gravador Tavu está desligado desde 02/03 18:00.\n\nQuer ligar agora?\n\nSim: liga agora. Não: fica "
            "desligado hoje.");
  EXPECT_NE(test::readAll(dir.file("estado.json")).find("\"lembrete_em\": \"2026-03-03\""), std::string::npos);
  EXPECT_TRUE(log.contains("lembrete do dia: gravador desligado"));
}

// The session going away (a lock, a disconnect, a sleep) is no failure: the
// encoder stops on request, and comes back at once with the session.

TEST_F(Loop, LockStopsTheRunCleanlyAndUnlockRecordsAtOnce) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::Locked));
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateLocked));
  EXPECT_FALSE(recorder->IsRecording());
  EXPECT_EQ(waits(2), secs({30, 30}));  // it stays locked, reported again each 30 s
  ASSERT_TRUE(eventually([&] { return count(StateLocked) == 3; }));
  for (const auto& x : got()) {
    if (x.status.state == StateLocked) {
      EXPECT_EQ(x.reason, "(tela bloqueada)");
    }
  }
  EXPECT_EQ(count(StateRetrying), 0);

  const Time unlocked = clock.now();
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::Unlocked));
  ASSERT_TRUE(eventually([&] { return recordingRun(2); }));
  EXPECT_TRUE(sameInstant(clock.now(), unlocked)) << "the run starts without waiting";
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"tela bloqueada, parando", "tela desbloqueada, gravando de novo"}));
  EXPECT_EQ(encoder.mostActive.load(), 1);
}

// The person's erase holds recording: the run stops cleanly once, nothing
// records while it is held, and the release starts a new run at once; a
// lock that comes meanwhile keeps its precedence.
TEST_F(Loop, AnEraseHoldsTheRunOnceAndItsReleaseRecordsAtOnceInANewRun) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  recorder->HoldForErase(true);
  recorder->HoldForErase(true);  // a repeat changes nothing
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateErasing));
  EXPECT_FALSE(recorder->IsRecording());
  EXPECT_EQ(got().back().reason, "(parado enquanto apaga o que a pessoa pediu)");
  EXPECT_EQ(waits(1), secs({30}));
  EXPECT_EQ(runCount(), 1u);

  recorder->SessionChanged(SessionChange::Locked);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateLocked));
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(actedOn());
  EXPECT_EQ(got().back().status.state, StateErasing);  // still held

  const Time released = clock.now();
  recorder->HoldForErase(false);
  ASSERT_TRUE(eventually([&] { return recordingRun(2); }));
  EXPECT_TRUE(sameInstant(clock.now(), released)) << "the run starts without waiting";
  EXPECT_EQ(encoder.mostActive.load(), 1);
}

TEST_F(Loop, SleepStopsTheRunAndEitherResumeNoticeBringsItBackOnce) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::Suspending));
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateAsleep));
  EXPECT_FALSE(recorder->IsRecording());
  EXPECT_EQ(got().back().reason, "(computador em suspensão)");
  // The system announces the return twice (by itself, then for the person).
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::Resumed));
  EXPECT_FALSE(recorder->SessionChanged(SessionChange::Resumed));
  ASSERT_TRUE(eventually([&] { return recordingRun(2); }));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"computador em suspensão, parando",
                                                   "computador voltou da suspensão, gravando de novo"}));
  EXPECT_EQ(encoder.mostActive.load(), 1);
}

// The screens turned off (a modern standby begins so, whether or not its
// sleep notice comes) stop the run as a sleep does; on again, recording comes
// back at once, and a lock keeps its own word meanwhile.
TEST_F(Loop, TheScreensTurnedOffStopTheRunAndOnAgainRecordAtOnce) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::DisplayOff));
  EXPECT_FALSE(recorder->SessionChanged(SessionChange::DisplayOff));
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateAsleep));
  EXPECT_EQ(got().back().reason, "(tela desligada)");
  EXPECT_FALSE(recorder->IsRecording());
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::Locked));
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateLocked));
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::Unlocked));
  ASSERT_TRUE(actedOn());
  EXPECT_EQ(got().back().reason, "(tela desligada)");
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::DisplayOn));
  ASSERT_TRUE(eventually([&] { return recordingRun(2); }));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"tela desligada, parando", "tela bloqueada", "tela desbloqueada",
                                                   "tela ligada, gravando de novo"}));
  EXPECT_EQ(encoder.mostActive.load(), 1);
}

// A monitor added or removed, a resolution, scale or dock changed: the run
// ends cleanly and the next one, on the new screens, starts once they have
// been still for a quarter of a second; the notices of one change make one
// new run.
TEST_F(Loop, AChangeOfTheScreensEndsTheRunAndTheNextStartsOnceTheyAreStill) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::ScreensChanged));
  ASSERT_TRUE(eventually([&] { return !recorder->IsRecording(); }));
  ASSERT_TRUE(clock.awaitNextWait());  // the first wait for the screens to settle
  ASSERT_EQ(runCount(), 1u);
  clock.advance(std::chrono::milliseconds(200));
  const Duration second = clock.monotonic();
  EXPECT_TRUE(recorder->SessionChanged(SessionChange::ScreensChanged));  // the dock's second notice
  for (int i = 0; i < 5 && runCount() < 2; ++i) clock.runUntilNextWait();
  ASSERT_EQ(runCount(), 2u);
  {
    std::lock_guard<std::mutex> lock(encoder.mu);
    EXPECT_EQ(encoder.runs[1].startedAt - second, std::chrono::milliseconds(250));
  }
  EXPECT_EQ(encoder.mostActive.load(), 1);
  EXPECT_TRUE(log.contains("as telas mudaram (monitor, resolução ou escala), gravando num arquivo novo"));
  EXPECT_TRUE(log.contains("as telas mudaram (monitor, resolução ou escala)"));
}

TEST_F(Loop, ResumeOntoTheLockScreenWaitsForTheUnlock) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  recorder->SessionChanged(SessionChange::Locked);
  ASSERT_TRUE(actedOn());
  recorder->SessionChanged(SessionChange::Suspending);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateAsleep));
  recorder->SessionChanged(SessionChange::Resumed);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateLocked));
  EXPECT_EQ(runCount(), 1u);
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(eventually([&] { return recordingRun(2); }));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"tela bloqueada, parando", "computador em suspensão",
                                      "computador voltou da suspensão", "tela desbloqueada, gravando de novo"}));
}

TEST_F(Loop, ADisconnectedSessionIsAwayUntilItIsConnectedAgain) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  recorder->SessionChanged(SessionChange::Disconnected);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateLocked));
  // Switching users: the screen is locked, the session leaves the console,
  // and comes back to it before the person unlocks it.
  recorder->SessionChanged(SessionChange::Locked);
  recorder->SessionChanged(SessionChange::Connected);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateLocked));
  EXPECT_EQ(runCount(), 1u);
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(eventually([&] { return recordingRun(2); }));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"sessão desconectada, parando", "tela bloqueada",
                                                   "sessão conectada de novo", "tela desbloqueada, gravando de novo"}));
}

TEST_F(Loop, APauseThatEndsWhileLockedIsOverAndOneInForceStays) {
  Control c = on();
  c.PausedUntil = addSeconds(clock.now(), 40);
  start(c);
  ASSERT_TRUE(eventually([&] { return reported(StatePaused); }));
  recorder->SessionChanged(SessionChange::Locked);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StatePaused)) << "the person's pause still says why";
  EXPECT_EQ(waits(2), secs({30, 10}));  // to the end of the pause
  ASSERT_TRUE(eventually([&] { return reported(StateLocked); }));
  EXPECT_TRUE(log.contains("pausa vencida ou fora do limite, descartada"));
  EXPECT_EQ(runCount(), 0u);
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  EXPECT_TRUE(log.contains("tela desbloqueada, gravando de novo"));

  // A pause still in force when the screen is unlocked goes on.
  recorder->PauseFor(std::chrono::hours(1));
  ASSERT_TRUE(eventually([&] { return reported(StatePaused); }));
  recorder->SessionChanged(SessionChange::Locked);
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StatePaused));
  EXPECT_EQ(runCount(), 1u);
  EXPECT_TRUE(log.contains("tela desbloqueada")) << "not recording again while paused";
}

TEST_F(Loop, LockWhileOffStartsNothingAndRemindsNobody) {
  Control c;
  c.turnOff(at(2026, 3, 2, 18, 0, 0));
  c.RemindedOn = "2026-03-02";  // the day's reminder is due
  platform.idle = seconds(600);
  platform.answers.push_back({7 /* IDNO */, {}});
  start(c);
  ASSERT_TRUE(eventually([&] { return reported(StateOff); }));
  recorder->SessionChanged(SessionChange::Locked);
  ASSERT_TRUE(actedOn());
  platform.idle = seconds(1);  // keys pressed at the lock screen
  EXPECT_EQ(waits(2), secs({30, 30}));
  EXPECT_TRUE(platform.boxes.empty()) << "no reminder behind the lock screen";
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateOff));
  EXPECT_EQ(count(StateLocked), 0);
  EXPECT_EQ(platform.waitBoxes(1), 1u) << "the reminder comes once the person is back";
  EXPECT_EQ(runCount(), 0u);
  ASSERT_GE(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "tela bloqueada");
  EXPECT_EQ(log.lines()[1], "tela desbloqueada");
}

TEST_F(Loop, ALockIsNotIdlenessAndTheIdleStopLastsThroughIt) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  // Locked for lunch: no input reaches the session for an hour.
  recorder->SessionChanged(SessionChange::Locked);
  ASSERT_TRUE(actedOn());
  platform.idle = std::chrono::hours(1);
  EXPECT_EQ(waits(2), secs({30, 30}));
  // Unlocking is a use of the machine, even where the input probe missed it.
  ASSERT_TRUE(eventually([&] { return count(StateLocked) == 3; }));
  EXPECT_EQ(count(StateIdle), 0);
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(eventually([&] { return recordingRun(2); }));
  const Time unlocked = clock.now();
  EXPECT_EQ(recorder->idleTime(), Duration::zero());
  EXPECT_FALSE(log.contains("uso voltou"));
  // Six minutes without input after the unlock: the idle stop counts from it.
  clock.advance(std::chrono::minutes(6));
  recorder->TurnOn("pelo menu");  // a fresh look
  ASSERT_TRUE(eventually([&] { return reported(StateIdle); }));
  EXPECT_TRUE(sameInstant(got().back().status.Since, unlocked));
  // The screen saver then locks the screen; the unlock is the use coming back.
  recorder->SessionChanged(SessionChange::Locked);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateLocked));
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(eventually([&] { return recordingRun(3); }));
  EXPECT_TRUE(log.contains("uso voltou"));
  EXPECT_EQ(encoder.mostActive.load(), 1);
}

TEST_F(Loop, RepeatedLocksWithinASecondLeaveOneEncoderAndTheLastWord) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  for (int i = 0; i < 5; ++i) {
    recorder->SessionChanged(SessionChange::Locked);
    recorder->SessionChanged(SessionChange::Unlocked);
  }
  ASSERT_TRUE(actedOn());
  ASSERT_TRUE(eventually([&] { return recorder->IsRecording(); }));
  recorder->SessionChanged(SessionChange::Locked);
  recorder->SessionChanged(SessionChange::Unlocked);
  recorder->SessionChanged(SessionChange::Locked);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateLocked));
  EXPECT_FALSE(recorder->IsRecording());
  EXPECT_EQ(waits(1), secs({30}));  // and it stays locked
  ASSERT_TRUE(eventually([&] { return count(StateLocked) >= 2 && reported(StateLocked); }));
  EXPECT_FALSE(recorder->IsRecording());
  EXPECT_EQ(encoder.mostActive.load(), 1);
  EXPECT_EQ(count(StateRetrying), 0);
  EXPECT_EQ(log.lines().size(), 13u);  // one line per change
}

TEST_F(Loop, SuspendDuringTheGracefulStopOfAnotherCommandKeepsBoth) {
  encoder.slowStops = 1;
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  recorder->SetMicrophone(true);
  ASSERT_TRUE(eventually([&] { return encoder.stopping.load(); }));  // the encoder is finishing its file
  recorder->SessionChanged(SessionChange::Suspending);
  EXPECT_EQ(waits(1), secs({3}));
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateAsleep));
  EXPECT_EQ(runCount(), 1u) << "no encoder starts for the machine going to sleep";
  EXPECT_TRUE(recorder->MicrophoneEnabled());
  recorder->SessionChanged(SessionChange::Resumed);
  ASSERT_TRUE(eventually([&] { return recordingRun(2); }));
  std::lock_guard<std::mutex> lock(encoder.mu);
  EXPECT_EQ(encoder.runs[1].device, "Microfone (USB)") << "the microphone choice made it through the sleep";
  EXPECT_EQ(encoder.mostActive.load(), 1);
}

TEST_F(Loop, AnEncoderThatFailsJustBeforeTheLockNoticeCountsNoFailure) {
  encoder.scripts = {{seconds(3), failed("exit status 1: Failed to capture image (error 5)"),
                      [this](Recorder& r) {
                        // The notice arrives a moment after the grabber lost the desktop.
                        notice = std::thread([&r] {
                          std::this_thread::sleep_for(std::chrono::milliseconds(20));
                          r.SessionChanged(SessionChange::Locked);
                        });
                      }},
                     {seconds(3), failed("exit status 1: erro")}};
  start(on());
  EXPECT_EQ(waits(1), secs({3}));
  ASSERT_TRUE(eventually([&] { return reported(StateLocked); }));
  EXPECT_EQ(count(StateRetrying), 0);
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(eventually([&] { return runCount() == 2; }));
  // The next quick failure backs off 5 s, the first step: the lock counted for nothing.
  EXPECT_EQ(waits(3), secs({3, 2, 3}));
  EXPECT_EQ(count(StateRetrying), 1);
}

TEST_F(Loop, ALongRunThatEndsJustBeforeTheLockNoticeStartsNoOtherRun) {
  // An hour of recording; then the grabber loses the desktop to the lock
  // screen a moment before the notice comes.
  encoder.scripts = {{std::chrono::hours(1), failed("exit status 1: Failed to capture image (error 5)"),
                      [this](Recorder& r) {
                        notice = std::thread([&r] {
                          std::this_thread::sleep_for(std::chrono::milliseconds(20));
                          r.SessionChanged(SessionChange::Locked);
                        });
                      }},
                     {seconds(3600), {}}};
  start(on());
  EXPECT_EQ(waits(1), secs({3600}));
  ASSERT_TRUE(eventually([&] { return reported(StateLocked); }));
  EXPECT_EQ(runCount(), 1u);  // no encoder started on the lock screen
  EXPECT_EQ(count(StateRetrying), 0);
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(eventually([&] { return runCount() == 2; }));
}

TEST_F(Loop, ALockDuringTheBackOffCutsItShortAndResetsIt) {
  encoder.scripts = {{seconds(3), failed("a")}, {seconds(3), failed("b")}, {seconds(3), failed("c")}};
  start(on());
  EXPECT_EQ(waits(5), secs({3, 2, 3, 3, 2}));
  ASSERT_TRUE(eventually([&] { return count(StateRetrying) == 2; }));  // the 10 s back-off is under way
  recorder->SessionChanged(SessionChange::Locked);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateLocked));
  recorder->SessionChanged(SessionChange::Unlocked);
  ASSERT_TRUE(eventually([&] { return runCount() == 3; }));
  EXPECT_EQ(waits(3), secs({3, 2, 3}));  // after the third failure: 5 s again, not 20
}

TEST_F(Loop, APrivateWindowAtStartStartsNoEncoderUntilItGoes) {
  windows.set({test::window("x.exe", "Meu segredo")});
  start(on());
  ASSERT_TRUE(eventually([&] { return reported(StatePrivate); }));
  EXPECT_EQ(got().back().reason, "(janela privada)");
  EXPECT_EQ(runCount(), 0u);
  EXPECT_EQ(waits(3), (std::vector<Duration>(3, std::chrono::milliseconds(200))));  // looked at again and again
  EXPECT_EQ(runCount(), 0u);
  EXPECT_EQ(count(StatePrivate), 1) << "reported once, not at every look";
  // Minimised, it no longer counts: the next look starts the encoder.
  SeenWindow minimised = test::window("x.exe", "Meu segredo");
  minimised.minimised = true;
  windows.set({minimised});
  const Time gone = clock.now();
  clock.advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  ASSERT_TRUE(reported(StateRecording));
  EXPECT_LE(diffNanos(got().back().status.Since, gone), 200000000) << "back at the next look";
  EXPECT_TRUE(encoder.cuts.empty()) << "nothing was recorded";
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"janela privada na tela", "nenhuma janela privada na tela"}));
  // The period that ended as the run began is no part of it: a window later
  // in the run cuts the file from its own cut point.
  const std::string file = dir.file("ana 2026-03-03 14-00-00.mkv");  // begun at 14:00:00.8
  test::writeAll(file, "video");
  clock.advance(seconds(10));
  EXPECT_FALSE(recorder->CheckPrivateWindows());
  windows.set({test::window("x.exe", "Meu segredo")});
  EXPECT_TRUE(recorder->CheckPrivateWindows());
  ASSERT_TRUE(eventually([&] { return !encoder.cuts.empty(); }));
  EXPECT_EQ(encoder.cuts[0].file, file);
  EXPECT_EQ(encoder.cuts[0].keep, std::chrono::milliseconds(9300));
}

TEST_F(Loop, APrivateWindowStopsTheRunAndItsFileIsCutToTheLastLookWithoutIt) {
  // An earlier run's file, which stays as it is, and this run's.
  test::writeAll(dir.file("ana 2026-03-03 13-45-00.mkv"), "video");
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  const std::string file = dir.file("ana 2026-03-03 14-00-00.mkv");
  test::writeAll(file, "video");
  clock.advance(seconds(10));
  EXPECT_FALSE(recorder->CheckPrivateWindows());  // the journals' pass at 14:00:10
  clock.advance(std::chrono::milliseconds(800));
  windows.set({test::window("x.exe", "Meu segredo")});
  EXPECT_TRUE(recorder->CheckPrivateWindows());  // an event at 14:00:10.8
  ASSERT_TRUE(eventually([&] { return reported(StatePrivate); }));
  EXPECT_FALSE(recorder->IsRecording());
  ASSERT_EQ(encoder.cuts.size(), 1u);
  EXPECT_EQ(encoder.cuts[0].file, file);
  // Seen clear at 14:00:10; the first frame may be from 14:00:01 and a frame
  // may be stamped half a frame early (2 frames per second).
  EXPECT_EQ(encoder.cuts[0].keep, std::chrono::milliseconds(8500));
  EXPECT_TRUE(log.contains("janela privada: a gravação é cortada onde a tela foi vista sem ela, às 14:00:10.0"));
  EXPECT_TRUE(log.contains("cortada ana 2026-03-03 14-00-00.mkv: ficam 8.5s"));
}

// A file that cannot be cut, even on a second try, goes whole: the private
// window's frames never stay in one.
TEST_F(Loop, ARecordingThatCannotBeCutBeforeThePrivateWindowIsRemoved) {
  encoder.cutFails = true;
  const std::string file = recordTenSecondsThenAPrivateWindow();
  ASSERT_TRUE(eventually([&] { return !fileExists(file); }));
  EXPECT_EQ(encoder.cuts.size(), 3u);  // two tries, then the removal
  EXPECT_TRUE(log.contains("não cortou ana 2026-03-03 14-00-00.mkv: exit status 1: Permission denied"));
  EXPECT_TRUE(log.contains("apagada ana 2026-03-03 14-00-00.mkv: não pôde ser cortada antes da janela privada"));
}

// The look before a run, then the microphone's lookup (a second under Wine):
// a private window that the journals' look sees meanwhile reaches no file.
TEST_F(Loop, APrivateWindowSeenDuringTheMicrophoneLookupReachesNoFile) {
  const std::string file = dir.file("ana 2026-03-03 14-00-01.mkv");
  encoder.duringLookup = [&] {
    clock.advance(std::chrono::milliseconds(500));
    windows.set({test::window("x.exe", "Meu segredo")});
    EXPECT_TRUE(recorder->CheckPrivateWindows());
    clock.advance(std::chrono::milliseconds(500));
  };
  encoder.scripts.push_back(Script{seconds(3600), {}, nullptr, [&](Recorder&) { test::writeAll(file, "video"); }});
  start(on(), true);
  ASSERT_TRUE(eventually([&] { return reported(StatePrivate); }));
  EXPECT_FALSE(fileExists(file)) << "the run that may have begun must not keep the window";
  windows.set({});
  clock.advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(eventually([&] { return recorder->IsRecording(); }));
}

// A run that ends for another reason a moment after the window came, before
// any look saw it: the look after the run sees it, and the file that held its
// frames is cut.
TEST_F(Loop, APrivateWindowFirstSeenJustAfterARunEndedForAnotherReasonIsCut) {
  struct Case {
    const char* why;
    std::function<void()> end;  // shows the window and ends the run
  } cases[] = {
      {"a pause",
       [this] {
         windows.set({test::window("x.exe", "Meu segredo")});
         recorder->PauseFor(std::chrono::minutes(15));
       }},
      {"new settings",
       [this] {
         windows.set({test::window("x.exe", "Meu segredo")});
         Settings next = recorder->settingsCopy();
         next.FramesPerSecond = 5;
         EXPECT_FALSE(recorder->ApplySettings(next));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    encoder.cuts.clear();
    windows.set({});
    clock.set(at(2026, 3, 3, 14, 0, 0));
    start(on());
    ASSERT_TRUE(eventually([&] { return recorder->IsRecording(); }));
    const std::string file = dir.file("ana 2026-03-03 14-00-00.mkv");
    test::writeAll(file, "video");
    clock.advance(seconds(10));
    EXPECT_FALSE(recorder->CheckPrivateWindows());  // the journals' pass at 14:00:10
    clock.advance(std::chrono::milliseconds(500));
    c.end();
    ASSERT_TRUE(eventually([&] { return !encoder.cuts.empty(); }));
    EXPECT_EQ(encoder.cuts[0].file, file);
    EXPECT_EQ(encoder.cuts[0].keep, std::chrono::milliseconds(8500));
    std::filesystem::remove(file);  // the next case writes its own
  }
}

// What is kept is measured on the monotonic clock from the run's start: a
// time sync that sets the wall clock during the run, or the hour repeated at
// the end of daylight saving time, moves the cut by nothing.
TEST_F(Loop, AClockSetDuringARunMovesNoCut) {
  for (const int stepSeconds : {600, -5, -3600}) {
    SCOPED_TRACE(stepSeconds);
    TearDown();
    encoder.cuts.clear();
    windows.set({});
    clock.set(at(2026, 3, 3, 14, 0, 0));
    start(on());
    ASSERT_TRUE(eventually([&] { return recorder->IsRecording(); }));
    const std::string file = dir.file("ana 2026-03-03 14-00-00.mkv");
    test::writeAll(file, "video");
    clock.advance(seconds(5));
    clock.step(seconds(stepSeconds));
    clock.advance(seconds(5));
    EXPECT_FALSE(recorder->CheckPrivateWindows());  // 10 s into the run
    clock.advance(std::chrono::milliseconds(800));
    windows.set({test::window("x.exe", "Meu segredo")});
    EXPECT_TRUE(recorder->CheckPrivateWindows());
    ASSERT_TRUE(eventually([&] { return !encoder.cuts.empty(); }));
    EXPECT_EQ(encoder.cuts[0].file, file);
    EXPECT_EQ(encoder.cuts[0].keep, std::chrono::milliseconds(8500));
    std::filesystem::remove(file);
  }
}

// A folder shared with other people, or holding files this run did not write:
// only this run's own recordings are cut.
TEST_F(Loop, OnlyTheFilesThisRunWroteAreCut) {
  const std::string copied = dir.file("ana 2026-03-03 14-00-05.mkv");  // there before the run, named later
  test::writeAll(copied, "video");
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  const std::string mine = dir.file("ana 2026-03-03 14-00-00.mkv");
  for (const std::string& f : {mine, dir.file("bia 2026-03-03 14-00-02.mkv"), dir.file("ana maria 2026-03-03 14-00-03.mkv")}) {
    test::writeAll(f, "video");
  }
  clock.advance(seconds(10));
  EXPECT_FALSE(recorder->CheckPrivateWindows());
  windows.set({test::window("x.exe", "Meu segredo")});
  EXPECT_TRUE(recorder->CheckPrivateWindows());
  ASSERT_TRUE(eventually([&] { return reported(StatePrivate); }));
  ASSERT_EQ(encoder.cuts.size(), 1u) << ::testing::PrintToString(log.lines());
  EXPECT_EQ(encoder.cuts[0].file, mine);
}

// A run's segments: each file is cut from where it began in the run, the
// ones wholly before the cut point stay, the ones after it go.
TEST_F(Loop, EveryFileOfTheRunIsCutFromWhereItBegan) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  // 15-minute files: the run began at 14:00:00.
  for (const char* t : {"14-00-00", "14-15-00", "14-30-00", "14-45-00"}) {
    test::writeAll(dir.file(std::string("ana 2026-03-03 ") + t + ".mkv"), "video");
  }
  clock.advance(seconds(40 * 60));
  EXPECT_FALSE(recorder->CheckPrivateWindows());  // 14:40:00
  windows.set({test::window("x.exe", "Meu segredo")});
  EXPECT_TRUE(recorder->CheckPrivateWindows());
  ASSERT_TRUE(eventually([&] { return reported(StatePrivate); }));
  ASSERT_EQ(encoder.cuts.size(), 2u);
  // Ten minutes into the third file, less the first frame's second and a
  // frame interval each for the stamps and the split.
  EXPECT_EQ(encoder.cuts[0].file, dir.file("ana 2026-03-03 14-30-00.mkv"));
  EXPECT_EQ(encoder.cuts[0].keep, std::chrono::milliseconds(10 * 60 * 1000 - 1000 - 1000));
  EXPECT_EQ(encoder.cuts[1].file, dir.file("ana 2026-03-03 14-45-00.mkv"));
  EXPECT_LE(encoder.cuts[1].keep, Duration::zero());
}

// The window came, went and came again before the run had stopped: the file
// is cut from the first time, not the last.
TEST_F(Loop, TwoPrivatePeriodsBeforeTheRunStoppedCutFromTheFirst) {
  encoder.slowStops = 1;
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  const std::string file = dir.file("ana 2026-03-03 14-00-00.mkv");
  test::writeAll(file, "video");
  clock.advance(seconds(10));
  EXPECT_FALSE(recorder->CheckPrivateWindows());  // 14:00:10
  clock.advance(std::chrono::milliseconds(800));
  windows.set({test::window("x.exe", "Meu segredo")});
  EXPECT_TRUE(recorder->CheckPrivateWindows());  // the run begins to stop: 3 s
  ASSERT_TRUE(eventually([&] { return encoder.stopping.load(); }));
  clock.advance(seconds(1));
  windows.set({});
  EXPECT_FALSE(recorder->CheckPrivateWindows());  // 14:00:11.8, gone
  clock.advance(seconds(1));
  windows.set({test::window("x.exe", "Meu segredo")});
  EXPECT_TRUE(recorder->CheckPrivateWindows());  // 14:00:12.8, back
  clock.advance(seconds(1));
  ASSERT_TRUE(eventually([&] { return !encoder.cuts.empty(); }));
  EXPECT_EQ(encoder.cuts[0].keep, std::chrono::milliseconds(8500));
  EXPECT_TRUE(log.contains("janela privada: a gravação é cortada onde a tela foi vista sem ela, às 14:00:10.0"));
}

// The cut is written down as soon as the window is seen, while the encoder
// still finishes its file: a crash then (the encoder goes with the program)
// leaves it for the next start. It is not tried before the encoder is done.
TEST_F(Loop, APrivateMomentIsWrittenDownBeforeTheRunHasStopped) {
  encoder.slowStops = 1;
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  const std::string file = dir.file("ana 2026-03-03 14-00-00.mkv");
  test::writeAll(file, "video");
  clock.advance(seconds(10));
  EXPECT_FALSE(recorder->CheckPrivateWindows());  // 14:00:10
  clock.advance(std::chrono::milliseconds(800));
  windows.set({test::window("x.exe", "Meu segredo")});
  EXPECT_TRUE(recorder->CheckPrivateWindows());
  ASSERT_TRUE(eventually([&] { return encoder.stopping.load(); }));
  std::string pending;
  EXPECT_FALSE(readFile(dir.file("cortes pendentes.txt"), pending));
  EXPECT_EQ(parsePendingCuts(pending), (std::vector<PendingCut>{{file, std::chrono::milliseconds(8500), false}}));
  {
    std::lock_guard<std::mutex> lock(encoder.mu);
    EXPECT_TRUE(encoder.cuts.empty()) << "tried while the encoder still writes the file";
  }
  clock.advance(seconds(3));
  ASSERT_TRUE(eventually([&] { return !fileExists(dir.file("cortes pendentes.txt")); }));
  std::lock_guard<std::mutex> lock(encoder.mu);
  ASSERT_EQ(encoder.cuts.size(), 1u);
  EXPECT_EQ(encoder.cuts[0].keep, std::chrono::milliseconds(8500));
}

// A player holds the file: it can be neither cut nor removed. The cut waits,
// written down, the person is told once which file, and it is tried again
// until the file is free.
TEST_F(Loop, AFileHeldOpenIsCutOnceItIsFreeAndThePersonIsToldOnce) {
  encoder.held = true;
  const std::string file = recordTenSecondsThenAPrivateWindow();
  EXPECT_EQ(encoder.cuts.size(), 3u);  // two tries and the removal
  EXPECT_TRUE(fileExists(file));
  EXPECT_EQ(test::readAll(dir.file("cortes pendentes.txt")), "8500\t1\t" + file + "\n");
  const auto told = std::vector<std::pair<std::string, std::string>>{
      {"Um vídeo ainda tem um momento privado",
       "Feche o programa que está usando \"ana 2026-03-03 14-00-00.mkv\": o Gravador Tavu corta o vídeo assim que "
       "puder."}};
  EXPECT_EQ(platform.notifications(), told);
  EXPECT_TRUE(log.contains("não apagou ana 2026-03-03 14-00-00.mkv, que tem a janela privada: O arquivo já está "
                           "sendo usado por outro processo."));
  auto cutsMade = [&] {
    std::lock_guard<std::mutex> lock(encoder.mu);
    return encoder.cuts.size();
  };
  // Time goes on a second at a time (the retries' task may be between two
  // waits) until done; how long it took on the clock.
  auto secondsUntil = [&](const std::function<bool()>& done) {
    int n = 0;
    for (; n < 200 && !eventually(done, 20); ++n) clock.advance(seconds(1));
    return n;
  };
  // Still held 30 s later: tried again, and nobody is told again.
  const int after = secondsUntil([&] { return cutsMade() == 5u; });  // a try and the removal
  EXPECT_GE(after, 30);
  EXPECT_LE(after, 35);
  // Freed: the next try cuts it, and nothing waits any more.
  encoder.held = false;
  EXPECT_LE(secondsUntil([&] { return !fileExists(dir.file("cortes pendentes.txt")); }), 35);
  {
    std::lock_guard<std::mutex> lock(encoder.mu);
    ASSERT_EQ(encoder.cuts.size(), 6u);
    EXPECT_EQ(encoder.cuts.back().file, file);
    EXPECT_EQ(encoder.cuts.back().keep, std::chrono::milliseconds(8500));
  }
  EXPECT_TRUE(fileExists(file));
  EXPECT_EQ(platform.notifications(), told);
  EXPECT_TRUE(log.contains("cortada ana 2026-03-03 14-00-00.mkv: ficam 8.5s"));
}

// A cut still waiting when the program ended is tried again at the next
// start, and one whose file has gone meanwhile is done.
TEST_F(Loop, CutsLeftWaitingAreTriedAgainAtTheNextStart) {
  const std::string file = dir.file("ana 2026-03-02 17-00-00.mkv");
  test::writeAll(file, "video");
  test::writeAll(dir.file("cortes pendentes.txt"),
                 "4000\t1\t" + file + "\n0\t1\t" + dir.file("ana 2026-03-02 17-15-00.mkv") + "\n");
  start(on());
  ASSERT_TRUE(eventually([&] { return !fileExists(dir.file("cortes pendentes.txt")); }));
  std::lock_guard<std::mutex> lock(encoder.mu);
  ASSERT_EQ(encoder.cuts.size(), 1u);
  EXPECT_EQ(encoder.cuts[0].file, file);
  EXPECT_EQ(encoder.cuts[0].keep, std::chrono::milliseconds(4000));
  EXPECT_TRUE(platform.notifications().empty()) << "told before";
  EXPECT_TRUE(log.contains("ana 2026-03-02 17-15-00.mkv já não existe: nada a cortar"));
}

TEST_F(Loop, PauseAndLockKeepTheirPrecedenceOverAPrivateWindow) {
  windows.set({test::window("x.exe", "Meu segredo")});
  Control paused = on();
  paused.PausedUntil = at(2026, 3, 3, 15, 0, 0);
  start(paused);
  ASSERT_TRUE(eventually([&] { return reported(StatePaused); }));
  EXPECT_EQ(count(StatePrivate), 0);
  recorder->TurnOn("pelo menu");
  ASSERT_TRUE(eventually([&] { return reported(StatePrivate); }));
  recorder->SessionChanged(SessionChange::Locked);
  ASSERT_TRUE(actedOn());
  EXPECT_TRUE(reported(StateLocked));
  EXPECT_EQ(runCount(), 0u);
}

// A run that begins in the second the newest recording was named in (a
// quick restart, as on a change of screens) waits for the next second: the
// encoder names its first file by the second and would write over that one.
// Another user's file of that second, and one named hours ahead (a clock set
// back), hold nothing up.
TEST_F(Loop, ARunWaitsForASecondNoRecordingIsNamedBy) {
  const std::string file = dir.file("ana 2026-03-03 14-00-00.mkv");
  test::writeAll(file, "video");
  test::writeAll(dir.file("ana maria 2026-03-03 14-00-01.mkv"), "video");
  test::writeAll(dir.file("ana 2026-03-03 17-00-00.mkv"), "video");
  clock.advance(std::chrono::milliseconds(400));
  start(on());
  EXPECT_FALSE(eventually([&] { return runCount() > 0; }, 300));
  clock.advance(std::chrono::milliseconds(600));
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  EXPECT_GE(diffNanos(clock.now(), at(2026, 3, 3, 14, 0, 1)), 0);
}

// The value after a flag in an encoder command line.
std::string argAfter(const std::vector<std::string>& args, const std::string& flag) {
  const auto it = std::find(args.begin(), args.end(), flag);
  return it == args.end() || it + 1 == args.end() ? "<none>" : *(it + 1);
}

TEST_F(Loop, SavedSettingsEndTheRunOnceAndTheNextRunUsesThem) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  Settings next = recorder->settingsCopy();
  next.FramesPerSecond = 5;
  next.SegmentMinutes = 30;
  next.LimitGB = 7.5;
  next.Folder = dir.file("nova pasta");
  next.Microphone = true;
  next.MicrophoneDevice = "Headset";
  EXPECT_FALSE(recorder->ApplySettings(next));
  ASSERT_TRUE(eventually([&] { return recordingRun(2); }));
  // Once: no second nudge ends the new run.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(runCount(), 2u);
  {
    std::lock_guard<std::mutex> lock(encoder.mu);
    EXPECT_EQ(argAfter(encoder.runs[0].args, "-framerate"), "2");
    const ScriptedEncoder::Run& second = encoder.runs[1];
    EXPECT_EQ(argAfter(second.args, "-framerate"), "5");
    EXPECT_EQ(argAfter(second.args, "-segment_time"), "1800");
    EXPECT_EQ(second.folder, dir.file("nova pasta"));
    EXPECT_EQ(second.args.back().rfind(dir.file("nova pasta"), 0), 0u) << second.args.back();
    EXPECT_EQ(encoder.wantedDevices, std::vector<std::string>{"Headset"});
  }
  EXPECT_TRUE(isFolder(dir.file("nova pasta")));
  EXPECT_TRUE(log.contains(
      "configurações alteradas: pasta, limite_gb, quadros_por_segundo, minutos_por_arquivo, microfone, "
      "microfone_dispositivo"));
  Settings back;
  ASSERT_FALSE(readSettings(dir.file("config.json"), back));
  EXPECT_EQ(back, next);
}

TEST_F(Loop, TheLimitTheIdleMinutesAndThePrivacyRulesKeepTheRun) {
  start(on());
  ASSERT_TRUE(eventually([&] { return recordingRun(1); }));
  Settings next = recorder->settingsCopy();
  next.LimitGB = 1;
  next.IdleMinutes = 0;
  next.PrivateTitles = {"Banco"};
  next.NoticeOnStart = false;
  EXPECT_FALSE(recorder->ApplySettings(next));
  EXPECT_FALSE(recorder->signals().takeNudge());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(runCount(), 1u);
  // Read at their next check.
  EXPECT_EQ(recorder->idleLimit(), Duration::zero());
  EXPECT_EQ(recorder->settingsCopy().PrivateTitles, std::vector<std::string>{"Banco"});
  EXPECT_TRUE(log.contains("configurações alteradas: avisar_ao_abrir, parar_sem_uso_minutos, titulos_privados"
                           ", limite_gb") ||
              log.contains("configurações alteradas: limite_gb, avisar_ao_abrir, parar_sem_uso_minutos, "
                           "titulos_privados"));
}

}  // namespace
}  // namespace gt
