#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "recorder/child_process.h"
#include "recorder/encoder_runner.h"
#include "fakes.h"
#include "base/files.h"
#include "state/json.h"
#include "base/log.h"
#include "tray/notice.h"

namespace gt {
namespace {

using test::at;
using test::FakeClock;
using test::FakePlatform;
using test::LogCapture;
using test::readAll;
using test::TempDir;
using test::writeAll;

const char* kOn = "{\n  \"ligado\": true\n}";

// One start of the program with its folders in a temporary place.
class Start : public ::testing::Test {
 protected:
  void SetUp() override {
    test::setEnv("LOCALAPPDATA", joinPath(dir.path(), "Dados Locais"));
    test::setEnv("USERPROFILE", joinPath(dir.path(), "Perfil do Zé"));
    test::setEnv("USERNAME", "Zé");
    setLogClock(&clock);
    platform.idle = std::chrono::minutes(2);  // nobody there: no daily reminder while off
    platform.fakeProbes.useClock(clock);        // the journals wait for input on the same clock
  }
  void TearDown() override {
    setLogClock(nullptr);
    closeLog();
  }
  std::string data(const std::string& name) { return joinPath(joinPath(joinPath(dir.path(), "Dados Locais"), "GravadorTavu"), name); }
  std::string recordings() { return joinPath(joinPath(dir.path(), "Perfil do Zé"), "Gravador Tavu"); }
  std::string journal() { return joinPath(recordings(), "Zé 2026-03-03 atividade.txt"); }
  // The opening line first and the closing line last; window lines of the
  // recording may stand between them.
  void expectJournal(const std::string& closing) {
    const std::string text = readAll(journal());
    EXPECT_EQ(text.rfind("14:05:00\t(app aberto, versão 1.5.0)\n", 0), 0u) << text;
    const std::string last = "14:05:00\t" + closing + "\n";
    EXPECT_TRUE(text.size() > last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0) << text;
  }

  // Runs the program; the supervision loop counts as ended once the tray runs.
  int run(std::vector<std::string> args, App& app) {
    platform.duringTray = [&] {
      // The activity journal's task writes its opening line on its own
      // thread; wait for it so that the order of the lines is known.
      for (int i = 0; i < 2000 && readAll(journal()).find("(app aberto") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (duringTray) duringTray(app);
    };
    return app.run(args);
  }
  int run(std::vector<std::string> args = {"gravador-tavu.exe"}) {
    App app(platform, clock, encoder);
    const int status = run(std::move(args), app);
    if (app.recorder() != nullptr) {
      offReason = app.recorder()->takeSnapshot().offReason;
      on = app.recorder()->takeSnapshot().on;
    }
    return status;
  }

  // Records until it is stopped, as a healthy encoder does.
  class SteadyEncoder final : public EncoderRunner {
   public:
    RunOutcome runFFmpeg(RunHost& r, const EncoderJob&) override {
      r.setRecording(true);
      r.signals().waitAny(std::chrono::hours(24), [] { return false; });
      r.setRecording(false);
      return RunOutcome{true, {}};
    }
    std::string findMicrophone(const std::string&, const std::string&) override { return ""; }
  std::vector<audioDevice> listMicrophones(const std::string&) override { return {}; }
    Error cutRecording(const std::string&, const std::string&, Duration) override { return Error(); }
  };

  TempDir dir;
  SteadyEncoder encoder;
  FakeClock clock{at(2026, 3, 3, 14, 5, 0)};
  FakePlatform platform;
  LogCapture log;
  std::function<void(App&)> duringTray;
  std::string offReason;
  bool on = false;
};

// Moves the simulated clock on in small steps while it lives (up to `until`),
// so that the tasks' waits pass as in real time, only faster; eachStep runs
// after every step.
class ClockRunner {
 public:
  explicit ClockRunner(FakeClock& clock, std::function<void()> eachStep = {}, Duration until = Duration::max())
      : thread_([this, &clock, until, eachStep = std::move(eachStep)] {
          while (!stop_) {
            if (clock.monotonic() < until) clock.advance(kStep);
            if (eachStep) eachStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~ClockRunner() {
    stop_ = true;
    thread_.join();
  }
  static constexpr Duration kStep = std::chrono::milliseconds(50);

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Records until quit, then takes `hold` to finish (or until released), as an
// encoder with much to write would.
class SlowToStopEncoder final : public EncoderRunner {
 public:
  explicit SlowToStopEncoder(Duration hold) : hold_(hold) {}
  RunOutcome runFFmpeg(RunHost& r, const EncoderJob&) override {
    r.setRecording(true);
    running = true;
    while (!r.signals().quitSet()) r.signals().waitAny(std::chrono::hours(24), [] { return false; });
    quitAt = r.clock().monotonic();
    {
      std::unique_lock<std::mutex> lock(mu_);
      r.clock().waitFor(lock, cv_, hold_, [this] { return released_; });
    }
    r.setRecording(false);
    return RunOutcome{true, {}};
  }
  std::string findMicrophone(const std::string&, const std::string&) override { return ""; }
  std::vector<audioDevice> listMicrophones(const std::string&) override { return {}; }
  Error cutRecording(const std::string&, const std::string&, Duration) override { return Error(); }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }
  std::atomic<bool> running{false};
  std::atomic<Duration> quitAt{Duration::min()};

 private:
  const Duration hold_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
};

TEST_F(Start, PermissionProbeEndsAtOnceAndTouchesNothing) {
  platform.instanceFree = false;  // also while another copy runs
  EXPECT_EQ(run({"gravador-tavu.exe", "--checar-permissao"}), 0);
  EXPECT_FALSE(fileExists(data("")));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(platform.trayRuns, 0);
}

TEST_F(Start, PermissionProbeAsSecondArgumentHasNoEffect) {
  EXPECT_EQ(run({"gravador-tavu.exe", "--reaberto", "--checar-permissao"}), 0);
  EXPECT_EQ(platform.trayRuns, 1);
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(Start, SecondCopyEndsQuietly) {
  platform.instanceFree = false;
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(fileExists(data("")));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(platform.trayRuns, 0);
}

TEST_F(Start, FirstStartShowsTheNoticeAndOkTurnsOn) {
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(platform.boxes.size(), 1u);
  Settings s = defaultSettings();
  EXPECT_EQ(platform.boxes[0].first,
            startNotice(s, 1) +
                "\n\nClique em OK para começar a gravar. Em Cancelar, ele fica desligado e você liga depois pelo ícone.");
  EXPECT_EQ(platform.boxes[0].second, 1u);
  EXPECT_EQ(readAll(data("estado.json")), kOn);
  EXPECT_TRUE(fileExists(data("config.json")));
  EXPECT_TRUE(fileExists(recordings()));
  EXPECT_TRUE(on);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines()[0], "Gravador Tavu 1.5.0 iniciando");
  expectJournal("(app fechado)");
}

TEST_F(Start, TheDiskKeeperMakesItsFirstPassAtOnce) {
  ASSERT_FALSE(createDirectories(recordings()));
  const std::string empty = joinPath(recordings(), "Zé 2026-03-03 10-00-00.mkv");
  writeAll(empty, "");
  test::ageFile(empty, std::chrono::hours(24 * 400));  // long before the clock's 14:05
  duringTray = [&](App&) {
    for (int i = 0; i < 2000 && fileExists(empty); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  run({"gravador-tavu.exe", "--reaberto"});
  EXPECT_FALSE(fileExists(empty));
  EXPECT_TRUE(log.contains("apagou gravação vazia: Zé 2026-03-03 10-00-00.mkv"));
}

TEST_F(Start, CancelStartsOffWithTodayAsTheReminderDay) {
  platform.answers.push_back({2 /* IDCANCEL */, {}});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readAll(data("estado.json")),
            "{\n  \"ligado\": false,\n  \"lembrete_em\": \"2026-03-03\",\n"
            "  \"desligado_desde\": \"2026-03-03T14:05:00-03:00\"\n}");
  EXPECT_TRUE(log.contains("a pessoa escolheu não gravar agora"));
  EXPECT_EQ(offReason, "(desligado: a pessoa escolheu Agora não no aviso)");
}

TEST_F(Start, FailedNoticeStartsOff) {
  platform.answers.push_back({0, Error("sem área de trabalho")});
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(log.contains("aviso de início falhou: sem área de trabalho"));
  EXPECT_TRUE(log.contains("o aviso de abertura falhou, começando desligado"));
  EXPECT_EQ(readAll(data("estado.json")),
            "{\n  \"ligado\": false,\n  \"desligado_desde\": \"2026-03-03T14:05:00-03:00\"\n}");
  EXPECT_EQ(offReason, "(desligado: o aviso de abertura falhou)");
}

TEST_F(Start, WhenTheNoticeIsDue) {
  struct Case {
    const char* name;
    std::string control;  // empty: no file
    bool notice;
    bool reopened;
    bool shown;
  } cases[] = {
      {"stored on", kOn, true, false, true},
      {"stored off", "{\n  \"ligado\": false\n}", true, false, false},
      {"reopened", kOn, true, true, false},
      {"notice setting off", "", false, false, false},
      {"pause in force", "{\n  \"ligado\": true,\n  \"pausado_ate\": \"2026-03-03T15:00:00-03:00\"\n}", true, false,
       true},
      {"unreadable", "{\"ligado\": \"sim\"}", true, false, true},
      {"unreadable and reopened", "{\"ligado\": \"sim\"}", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    test::setEnv("LOCALAPPDATA", fresh.path());
    const std::string dataDir = joinPath(fresh.path(), "GravadorTavu");
    ASSERT_FALSE(createDirectories(dataDir));
    if (!c.control.empty()) writeAll(joinPath(dataDir, "estado.json"), c.control);
    if (!c.notice) writeAll(joinPath(dataDir, "config.json"), "{\"avisar_ao_abrir\": false}");
    platform.boxes.clear();
    run({"gravador-tavu.exe", c.reopened ? "--reaberto" : ""});
    closeLog();
    EXPECT_EQ(platform.boxes.size(), c.shown ? 1u : 0u);
  }
}

TEST_F(Start, NoNoticeAndNoFileWritesNothingAtStart) {
  ASSERT_FALSE(createDirectories(data("")));
  writeAll(data("config.json"), "{\"avisar_ao_abrir\": false}");
  run();
  EXPECT_FALSE(fileExists(data("estado.json")));
  EXPECT_TRUE(on);
  EXPECT_EQ(offReason, "(desligado)");
}

TEST_F(Start, StoredOffStartsOffWithThePlainReason) {
  ASSERT_FALSE(createDirectories(data("")));
  writeAll(data("estado.json"), "{\"ligado\": false}");
  run();
  EXPECT_FALSE(on);
  EXPECT_EQ(offReason, "(desligado)");
  EXPECT_EQ(readAll(data("estado.json")), "{\"ligado\": false}");
}

TEST_F(Start, UnreadableControlIsRewrittenAsOff) {
  ASSERT_FALSE(createDirectories(data("")));
  writeAll(data("estado.json"), std::string("\x00\xff garbage", 10));
  run({"gravador-tavu.exe", "--reaberto"});
  EXPECT_TRUE(log.contains("estado.json ilegível, começando desligado"));
  EXPECT_EQ(readAll(data("estado.json")),
            "{\n  \"ligado\": false,\n  \"desligado_desde\": \"2026-03-03T14:05:00-03:00\"\n}");
  EXPECT_FALSE(on);
  EXPECT_EQ(offReason, "(desligado: estado.json ilegível)");
}

TEST_F(Start, UnreadableControlAnsweredOkEndsOn) {
  ASSERT_FALSE(createDirectories(data("")));
  writeAll(data("estado.json"), "{\"ligado\": 1, \"lembrete_em\": \"2026-03-01\"}");
  run();
  EXPECT_EQ(readAll(data("estado.json")), kOn);  // written off first, then on
  EXPECT_TRUE(on);
  EXPECT_EQ(offReason, "(desligado: estado.json ilegível)");
}

TEST_F(Start, StoredPauseCancelledAtTheNoticeTurnsOff) {
  ASSERT_FALSE(createDirectories(data("")));
  writeAll(data("estado.json"), "{\"ligado\": true, \"pausado_ate\": \"2026-03-03T15:00:00-03:00\"}");
  platform.answers.push_back({2, {}});
  run();
  EXPECT_FALSE(on);
}

TEST_F(Start, RecordingsFolderThatCannotBeMadeIsLogged) {
  ASSERT_FALSE(createDirectories(data("")));
  writeAll(joinPath(dir.path(), "arquivo"), "x");
  const std::string folder = joinPath(joinPath(dir.path(), "arquivo"), "sub");
  writeAll(data("config.json"), "{\"pasta\": " + jsonString(folder) + "}");
  run({"gravador-tavu.exe", "--reaberto"});
  bool found = false;
  for (const auto& l : log.lines()) found |= l.rfind("não criou a pasta " + folder + ": ", 0) == 0;
  EXPECT_TRUE(found);
}

TEST_F(Start, EncoderPathIsBesideTheProgram) {
  std::string encoderPath;
  duringTray = [&](App& app) { encoderPath = app.recorder()->ffmpeg(); };
  run({"gravador-tavu.exe", "--reaberto"});
  EXPECT_EQ(encoderPath, joinPath(platform.exeDir, "gravador-tavu-ffmpeg.exe"));
  platform.exeDir = "";
  run({"gravador-tavu.exe", "--reaberto"});
  EXPECT_EQ(encoderPath, "gravador-tavu-ffmpeg.exe");
}

TEST_F(Start, EmptyLocalAppDataUsesTheWorkingFolder) {
  test::setEnv("LOCALAPPDATA", "");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  run({"gravador-tavu.exe", "--reaberto"});
  closeLog();
  std::filesystem::current_path(old);
  EXPECT_TRUE(fileExists(joinPath(joinPath(dir.path(), "GravadorTavu"), "config.json")));
}

TEST_F(Start, TerminationClosesOnceWithTheSystemReason) {
  duringTray = [&](App&) {
    platform.terminate();
    while (platform.exitStatus.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  run({"gravador-tavu.exe", "--reaberto"});
  EXPECT_TRUE(log.contains("encerrado pelo sistema"));
  // The tray's own exit came after and found the close already done.
  expectJournal("(app fechado pelo sistema)");
}

// What the window hands over on a suspension: the system sleeps once the
// handler returns, so by then the encoder has stopped and the journal says why.
TEST_F(Start, SuspensionReturnsOnceTheEncoderStoppedAndTheJournalSaysWhy) {
  duringTray = [&](App& app) {
    Recorder& r = *app.recorder();
    for (int i = 0; i < 5000 && !r.IsRecording(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(r.IsRecording());
    platform.sessionHandler(SessionChange::Suspending);
    EXPECT_FALSE(r.IsRecording());
    EXPECT_EQ(r.CurrentState(), StateAsleep);
    EXPECT_NE(readAll(journal()).find("14:05:00\t(computador em suspensão)\n"), std::string::npos)
        << readAll(journal());
    platform.sessionHandler(SessionChange::Resumed);
    for (int i = 0; i < 5000 && !r.IsRecording(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(r.IsRecording());
  };
  ASSERT_FALSE(createDirectories(data("")));
  writeAll(data("estado.json"), kOn);
  writeAll(data("config.json"), "{\"avisar_ao_abrir\": false}");
  run();
  EXPECT_TRUE(log.contains("computador em suspensão, parando"));
  EXPECT_TRUE(log.contains("computador voltou da suspensão, gravando de novo"));
  expectJournal("(app fechado)");
}

TEST_F(Start, ALockReachesTheJournalOnceHoweverLongItLasts) {
  duringTray = [&](App& app) {
    Recorder& r = *app.recorder();
    for (int i = 0; i < 5000 && !r.IsRecording(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    platform.sessionHandler(SessionChange::Locked);
    EXPECT_TRUE(r.waitActedOn(std::chrono::seconds(2)));
    // Ninety seconds on the lock screen, a second at a time.
    for (int i = 0; i < 90; ++i) {
      clock.advance(std::chrono::seconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    platform.sessionHandler(SessionChange::Unlocked);
    for (int i = 0; i < 5000 && !r.IsRecording(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(r.IsRecording());
  };
  ASSERT_FALSE(createDirectories(data("")));
  writeAll(data("estado.json"), kOn);
  writeAll(data("config.json"), "{\"avisar_ao_abrir\": false}");
  run();
  const std::string text = readAll(journal());
  size_t lines = 0;
  for (size_t at = text.find("\t(tela bloqueada)\n"); at != std::string::npos;
       at = text.find("\t(tela bloqueada)\n", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << text;
  EXPECT_EQ(text.find("falhou"), std::string::npos) << text;
  // The minute on the lock screen is counted, as neither recorded nor idle.
  const std::string summary = readAll(joinPath(recordings(), "Zé 2026-03-03 resumo.txt"));
  EXPECT_NE(summary.find("gravando\t0\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("parado por outro motivo\t1\n"), std::string::npos) << summary;
}

}  // namespace
}  // namespace gt

namespace gt {
namespace {

// A termination at start reaches the activity journal's task before that
// task has started: it never runs, and the closing line stays the last.
TEST_F(Start, TerminationDuringStartClosesBeforeTheJournalRuns) {
  platform.terminate();  // answered as soon as the program takes terminations
  platform.beforeProbes = [&] {
    // Start-up, between the watcher's start and the journals': the close runs to its end.
    ClockRunner time(clock);
    for (int i = 0; i < 10000 && platform.exitStatus.load() != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  run({"gravador-tavu.exe", "--reaberto"});
  EXPECT_EQ(platform.exitStatus.load(), 0);
  const std::string text = readAll(journal());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("\t(app fechado pelo sistema)\n"), std::string::npos) << text;
}

// The supervision loop that overruns Shutdown's 12 s gets 15 s more; after
// that the process ends before anything the loop uses is destroyed.
TEST_F(Start, ALoopThatOverrunsTheCloseEndsTheProcess) {
  struct Case {
    Duration hold;
    bool ended;
  } cases[] = {{std::chrono::seconds(14), false}, {std::chrono::hours(1), true}};
  for (const Case& c : cases) {
    SlowToStopEncoder slow(c.hold);
    platform.exitStatus = -1;
    std::unique_ptr<ClockRunner> time;
    duringTray = [&](App&) {
      for (int i = 0; i < 10000 && !slow.running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      time = std::make_unique<ClockRunner>(clock, [&] {
        if (platform.exitStatus.load() == 0) slow.release();
      });
    };
    {
      App app(platform, clock, slow);
      run({"gravador-tavu.exe", "--reaberto"}, app);
    }
    time.reset();
    EXPECT_EQ(platform.exitStatus.load(), c.ended ? 0 : -1) << c.hold.count();
    EXPECT_EQ(log.contains("a gravação não terminou a tempo, encerrando"), c.ended) << c.hold.count();
    closeLog();
  }
}

// A closed console: Windows ends the process a few seconds later, so the
// close keeps to that limit, and the encoder is told to stop at once.
TEST_F(Start, TerminationWithATimeLimitClosesWithinIt) {
  SlowToStopEncoder slow(std::chrono::seconds(6));
  Duration askedAt{};
  bool quitAtOnce = false, closedInTime = false;
  std::unique_ptr<ClockRunner> time;
  duringTray = [&](App&) {
    for (int i = 0; i < 10000 && !slow.running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    askedAt = clock.monotonic();
    platform.terminate(std::chrono::seconds(4));
    // No time passes until the encoder is told.
    for (int i = 0; i < 10000 && slow.quitAt.load() == Duration::min(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    quitAtOnce = slow.quitAt.load() == askedAt;
    // Then time runs to the limit and stops there: the close must end by then.
    time = std::make_unique<ClockRunner>(clock, nullptr, askedAt + std::chrono::seconds(4));
    for (int i = 0; i < 10000 && platform.exitStatus.load() != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    closedInTime = platform.exitStatus.load() == 0;
    time = std::make_unique<ClockRunner>(clock);  // the loop ends later, with the encoder
  };
  {
    App app(platform, clock, slow);
    run({"gravador-tavu.exe", "--reaberto"}, app);
  }
  time.reset();
  EXPECT_TRUE(quitAtOnce);
  EXPECT_TRUE(closedInTime);
  const std::string text = readAll(journal());
  const std::string last = "\t(app fechado pelo sistema)\n";
  EXPECT_TRUE(text.size() > last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0) << text;
}

// The end of the logon: Windows ends the program a few seconds after telling
// it, so the tray's exit keeps to the limit the platform gives, as the
// termination does.
TEST_F(Start, TheEndOfTheLogonClosesWithinTheSystemsLimit) {
  SlowToStopEncoder slow(std::chrono::seconds(6));
  std::atomic<Duration> closedAt{Duration::min()};
  std::unique_ptr<ClockRunner> time;
  duringTray = [&](App&) {
    for (int i = 0; i < 10000 && !slow.running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    platform.endLogon(std::chrono::seconds(4));
    time = std::make_unique<ClockRunner>(clock);
  };
  platform.afterExit = [&] { closedAt = clock.monotonic(); };
  {
    App app(platform, clock, slow);
    run({"gravador-tavu.exe", "--reaberto"}, app);
  }
  time.reset();
  // From the moment the encoder was told to stop, which the close does first.
  ASSERT_NE(slow.quitAt.load(), Duration::min());
  EXPECT_LE(closedAt.load() - slow.quitAt.load(), std::chrono::seconds(4) + ClockRunner::kStep);
  expectJournal("(app fechado)");
}

#ifdef GT_FAKE_ENCODER
// Starts the stand-in encoder whatever program it is asked to start.
class StandInEncoder final : public ProcessLauncher {
 public:
  Error start(const Command& command, const ProcessIO& io, std::unique_ptr<ChildProcess>& out) override {
    Command standIn = command;
    standIn.program = GT_FAKE_ENCODER;
    ++started;
    return systemLauncher().start(standIn, io, out);
  }
  std::atomic<int> started{0};
};

// The report at close gets what the encoder's stop left of the system's
// limit, even when its pictures never come (the encoder hangs): the close
// still ends within the limit, and leaves no temporary page.
TEST_F(Start, TheReportAtCloseKeepsToTheTerminationsLimit) {
  test::setEnv("GT_FAKE_HANG", "1");
  ASSERT_FALSE(createDirectories(recordings()));
  writeAll(joinPath(recordings(), "Zé 2026-03-03 14-00-00.mkv"), "mkv");
  SlowToStopEncoder slow(std::chrono::seconds(2));
  StandInEncoder pictures;
  bool closedInTime = false;
  std::unique_ptr<ClockRunner> time;
  duringTray = [&](App&) {
    for (int i = 0; i < 10000 && !slow.running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Duration askedAt = clock.monotonic();
    platform.terminate(std::chrono::seconds(4));
    time = std::make_unique<ClockRunner>(clock, nullptr, askedAt + std::chrono::seconds(4));
    for (int i = 0; i < 10000 && platform.exitStatus.load() != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    closedInTime = platform.exitStatus.load() == 0;
    time = std::make_unique<ClockRunner>(clock);
  };
  {
    App app(platform, clock, slow, &pictures);
    run({"gravador-tavu.exe", "--reaberto"}, app);
  }
  time.reset();
  test::setEnv("GT_FAKE_HANG", "");
  EXPECT_TRUE(closedInTime);
  EXPECT_GE(pictures.started.load(), 1);
  EXPECT_FALSE(fileExists(joinPath(recordings(), "Zé 2026-03-03 relatório.html.novo")));
}
#endif

}  // namespace
}  // namespace gt
