#include <gtest/gtest.h>

#include <thread>

#include "fake_windows.h"
#include "fakes.h"
#include "base/files.h"
#include "disk/chores.h"
#include "journals/input.h"
#include "journals/journals_task.h"
#include "recorder/recorder.h"
#include "state/settings.h"
#include "base/task.h"

namespace gt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::at;
using test::FakeClock;
using test::FakePlatform;
using test::FakeProbes;
using test::LogCapture;
using test::readAll;
using test::TempDir;

MouseEvent press(MouseButton b, ScreenFraction place = {0.5, 0.5, true}, Duration ago = Duration::zero()) {
  return MouseEvent{MouseEvent::press, b, ago, place};
}
MouseEvent release(MouseButton b, Duration ago = Duration::zero()) {
  return MouseEvent{MouseEvent::release, b, ago, {}};
}
// A movement of the mouse (or of no pixel), or its wheel.
MouseEvent other(Duration ago = Duration::zero()) { return MouseEvent{MouseEvent::other, MouseButton::left, ago, {}}; }

constexpr MouseButton kLeft = MouseButton::left;
constexpr MouseButton kRight = MouseButton::right;

// The journal on a simulated clock that starts at 14:03:07.000, with button
// events handed in as the watch would and the typing looked at four times a
// second.
class Clicks : public ::testing::Test {
 protected:
  void SetUp() override {
    probes.useClock(clock);
    journal.look(true, *watch);  // the inference's first look: the tick and the cursor as they stand
  }
  std::string file(const std::string& day = "2026-03-03") {
    return dir.file("Zé " + day + " cliques e teclado.txt");
  }
  // The last input is a key press at the simulated time ms (since the
  // start), seen by the look at now.
  void lastInputAt(int ms) {
    const Duration now = clock.monotonic() - start;
    probes.setLastInput(LastInput{static_cast<uint32_t>(10000 + ms), true, now - milliseconds(ms)});
  }
  // Looks every 250 ms up to ms, the last input being the latest of keys
  // (simulated times) before each look.
  void typeUntil(const std::vector<int>& keys, int ms, bool recording = true) {
    while (clock.monotonic() - start + milliseconds(250) <= milliseconds(ms)) {
      clock.advance(milliseconds(250));
      const int now = static_cast<int>((clock.monotonic() - start) / milliseconds(1));
      int latest = -1;
      for (int k : keys) {
        if (k <= now) latest = k;
      }
      if (latest >= 0) lastInputAt(latest);
      journal.look(recording, *watch);
    }
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    const std::string text = readAll(file());
    size_t from = 0;
    for (size_t lf; text != "<missing>" && (lf = text.find('\n', from)) != std::string::npos; from = lf + 1) {
      out.push_back(text.substr(from, lf - from));
    }
    return out;
  }

  TempDir dir;
  FakeClock clock{at(2026, 3, 3, 14, 3, 7)};
  const Duration start = clock.monotonic();
  FakeProbes probes;
  LogCapture log;
  InputJournal journal{dir.path(), "Zé", probes, clock};
  std::unique_ptr<MouseWatch> watch = probes.watchMouse().watch;
};

TEST_F(Clicks, EveryPressIsOneLineWithItsOwnPlaceAndTime) {
  // A quick click handled 80 ms after it happened: stamped with its own time.
  clock.advance(milliseconds(180));
  journal.mouse({press(kLeft, {0.5124, 0.2336, true}, milliseconds(80)), release(kLeft, milliseconds(75))}, true);
  // A press held for 3 s is one line.
  clock.advance(milliseconds(400));
  journal.mouse({press(kLeft, {0.25, 0.75, true})}, true);
  typeUntil({}, 3600);
  journal.mouse({release(kLeft)}, true);
  // A double click: two lines.
  journal.mouse({press(kLeft, {0.1, 0.1, true}), release(kLeft), press(kLeft, {0.1, 0.1, true}), release(kLeft)},
                true);
  // Both buttons in one report, the cursor unreadable: left first, one stamp.
  clock.advance(milliseconds(100));
  journal.mouse({press(kLeft, {}), press(kRight, {}), release(kLeft), release(kRight)}, true);
  // Not recording: no line.
  journal.mouse({press(kRight), release(kRight)}, false);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "14:03:07.1\tclique\t0.512\t0.234",
                         "14:03:07.5\tclique\t0.250\t0.750",
                         "14:03:10.5\tclique\t0.100\t0.100",
                         "14:03:10.5\tclique\t0.100\t0.100",
                         "14:03:10.6\tclique\tfora da tela gravada",
                         "14:03:10.6\tclique direito\tfora da tela gravada",
                     }));
  EXPECT_FALSE(journal.typing());
}

TEST_F(Clicks, AQuickClickIsNeverTypingEvenWhenTheTickGetsThereFirst) {
  probes.setCursorPosition(CursorPosition{640, 360, true});
  typeUntil({}, 500);
  // The click's events are still in the watch when the look finds the tick
  // moved with the cursor still: they are taken first.
  clock.advance(milliseconds(250));
  probes.sendMouse(press(kLeft, {0.5, 0.5, true}, milliseconds(12)));
  probes.sendMouse(release(kLeft, milliseconds(10)));
  probes.setLastInput(LastInput{20000, true, milliseconds(10)});
  journal.look(true, *watch);
  typeUntil({}, 6000);
  EXPECT_EQ(lines(), (std::vector<std::string>{"14:03:07.7\tclique\t0.500\t0.500"}));
}

TEST_F(Clicks, TheMouseMovingByNoPixelOrItsWheelIsNoTyping) {
  probes.setCursorPosition(CursorPosition{640, 360, true});
  typeUntil({}, 500);
  // A window came up under the cursor and Wine moved the mouse by no pixel;
  // then the wheel turned: the tick moved each time, the cursor did not.
  clock.advance(milliseconds(250));
  probes.sendMouse(other(milliseconds(40)));
  probes.setLastInput(LastInput{30000, true, milliseconds(40)});
  journal.look(true, *watch);
  clock.advance(milliseconds(250));
  journal.mouse({other(milliseconds(100))}, true);
  probes.setLastInput(LastInput{30150, true, milliseconds(90)});  // 10 ms apart: two ticks of the same turn
  journal.look(true, *watch);
  typeUntil({}, 6000);
  EXPECT_EQ(lines(), std::vector<std::string>{});
  // A key 60 ms after the mouse's last event is a key.
  clock.advance(milliseconds(250));
  journal.mouse({other(milliseconds(60))}, true);
  probes.setLastInput(LastInput{40000, true, Duration::zero()});
  journal.look(true, *watch);
  EXPECT_TRUE(journal.typing());
}

TEST_F(Clicks, TypingPeriodsFollowTheGapRules) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // ms
    std::vector<std::string> lines;
  } cases[] = {
      {"one key", {30}, {"14:03:07.0\tdigitou\taté 14:03:07.5"}},
      {"a period runs from its first key seen to half a second after its last",
       {30, 360, 2000, 2100},
       {"14:03:07.0\tdigitou\taté 14:03:09.6"}},
      // Several keys between two looks: the start is the last of them.
      {"keys between two looks", {1010, 1100, 1240}, {"14:03:08.2\tdigitou\taté 14:03:08.7"}},
      {"3 s between keys: one period", {100, 3100}, {"14:03:07.1\tdigitou\taté 14:03:10.6"}},
      {"3.4 s: one period", {100, 3500}, {"14:03:07.1\tdigitou\taté 14:03:11.0"}},
      {"just over 3.5 s: two periods",
       {100, 3610},
       {"14:03:07.1\tdigitou\taté 14:03:07.6", "14:03:10.6\tdigitou\taté 14:03:11.1"}},
      {"5 s: two periods",
       {100, 5100},
       {"14:03:07.1\tdigitou\taté 14:03:07.6", "14:03:12.1\tdigitou\taté 14:03:12.6"}},
  };
  for (const Case& c : cases) {
    TempDir d;
    FakeClock k{at(2026, 3, 3, 14, 3, 7)};
    const Duration t0 = k.monotonic();
    InputJournal j{d.path(), "Zé", probes, k};
    probes.setLastInput(LastInput{});
    j.look(true, *watch);
    for (int now = 250; now <= 12000; now += 250) {
      k.advance(milliseconds(250));
      int latest = -1;
      for (int key : c.keys) {
        if (key <= now) latest = key;
      }
      if (latest >= 0) {
        probes.setLastInput(LastInput{static_cast<uint32_t>(latest), true, k.monotonic() - t0 - milliseconds(latest)});
      }
      j.look(true, *watch);
    }
    EXPECT_EQ(readAll(joinPath(d.path(), "Zé 2026-03-03 cliques e teclado.txt")),
              [&] {
                std::string all;
                for (const std::string& l : c.lines) all += l + "\n";
                return all;
              }())
        << c.name;
    EXPECT_FALSE(j.typing()) << c.name;
  }
}

TEST_F(Clicks, APeriodClosesAtTheFirstLookMoreThan3SecondsAfterItsEnd) {
  typeUntil({250}, 250);  // the key at a look: the period ends at 750 ms
  typeUntil({250}, 3750);  // exactly 3 s after the end
  EXPECT_TRUE(journal.typing());
  EXPECT_EQ(lines(), std::vector<std::string>{});
  typeUntil({250}, 4000);
  EXPECT_FALSE(journal.typing());
  EXPECT_EQ(lines(), std::vector<std::string>{"14:03:07.2\tdigitou\taté 14:03:07.7"});
}

TEST_F(Clicks, StoppingTheRecordingClosesTheOpenPeriodAtOnce) {
  typeUntil({200, 480}, 500);
  clock.advance(milliseconds(100));  // 600 ms: within half a second of the last key
  journal.look(false, *watch);
  EXPECT_EQ(lines(), std::vector<std::string>{"14:03:07.2\tdigitou\taté 14:03:07.6"});
  typeUntil({200, 480}, 3000, false);
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(Clicks, InputFromBeforeTheRecordingIsNoTyping) {
  typeUntil({}, 1000);
  typeUntil({1600}, 3000, false);  // input during a pause, the cursor where it was
  typeUntil({1600}, 8000);
  EXPECT_EQ(lines(), std::vector<std::string>{});
  typeUntil({1600, 8100}, 12000);
  EXPECT_EQ(lines(), std::vector<std::string>{"14:03:15.1\tdigitou\taté 14:03:15.6"});
}

// In front of an elevated window Windows keeps the mouse's and the wheel's
// events from the program (UIPI) while the last-input tick moves with them:
// scrolling there, the cursor still, would read as typing. Nothing is
// written for that time; back in front of an ordinary window, typing is
// typing again.
TEST_F(Clicks, NothingIsGuessedWhileAnElevatedWindowIsInFront) {
  typeUntil({}, 500);
  probes.setForegroundAbove(true);
  typeUntil({600, 900, 1300, 1700}, 6000);
  EXPECT_FALSE(journal.typing());
  EXPECT_EQ(lines(), std::vector<std::string>{});
  probes.setForegroundAbove(false);
  typeUntil({6100}, 10000);
  EXPECT_EQ(lines(), std::vector<std::string>{"14:03:13.1\tdigitou\taté 14:03:13.6"});
}

TEST_F(Clicks, QuietLooksReadOnlyTheTick) {
  typeUntil({}, 250);
  const int cursor = probes.cursorReads(), waits = probes.watchWaits();
  typeUntil({}, 10250);  // 40 looks, nothing new: neither the cursor nor the queue of button events
  EXPECT_EQ(probes.cursorReads(), cursor);
  EXPECT_EQ(probes.watchWaits(), waits);
  EXPECT_EQ(probes.lastInputReads(), 42);
  typeUntil({10300}, 10500);
  EXPECT_EQ(probes.cursorReads(), cursor + 1);
  EXPECT_EQ(probes.watchWaits(), waits + 1);
}

TEST_F(Clicks, AClickDuringTypingIsWrittenBeforeTheEarlierStampedPeriod) {
  typeUntil({100}, 250);
  clock.advance(milliseconds(400));  // 650 ms, 550 ms after the key
  journal.mouse({press(kLeft), release(kLeft)}, true);
  typeUntil({100}, 6000);
  EXPECT_EQ(lines(), (std::vector<std::string>{"14:03:07.6\tclique\t0.500\t0.500",
                                               "14:03:07.1\tdigitou\taté 14:03:07.6"}));
}

TEST_F(Clicks, TypingAcrossMidnightIsFiledUnderItsStart) {
  clock.set(at(2026, 3, 3, 23, 59, 58));
  const Duration t0 = clock.monotonic() - start;
  const int base = static_cast<int>(t0 / milliseconds(1));
  std::vector<int> keys;
  for (int ms = 0; ms <= 3000; ms += 100) keys.push_back(base + ms);  // to 00:00:01
  typeUntil(keys, base + 3200);  // the first look sees the key of 23:59:58.2
  journal.look(false, *watch);
  EXPECT_EQ(readAll(file("2026-03-03")), "23:59:58.2\tdigitou\taté 00:00:01.0\n");
  EXPECT_EQ(readAll(file("2026-03-04")), "<missing>");
  journal.mouse({press(kLeft)}, true);
  EXPECT_EQ(readAll(file("2026-03-04")), "00:00:01.0\tclique\t0.500\t0.500\n");
}

TEST_F(Clicks, AFailedWriteIsLoggedAndTheStateGoesOn) {
  InputJournal j{dir.file("sumiu"), "Zé", probes, clock};
  j.mouse({press(kLeft), release(kLeft)}, true);
  clock.advance(seconds(1));
  j.look(true, *watch);  // the first look only takes the tick and the cursor
  probes.setLastInput(LastInput{5, true, Duration::zero()});
  j.look(true, *watch);
  EXPECT_TRUE(j.typing());
  j.look(false, *watch);
  EXPECT_FALSE(j.typing());
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& l : lines) EXPECT_EQ(l.rfind("não escreveu cliques e teclado: ", 0), 0u) << l;
}

// The task: a look four times a second while recording and the person is at
// it, once a second otherwise, button events as soon as they come, and a
// prompt end when stopped (a wait on the simulated clock never ends by
// itself).
class InputTask : public ::testing::Test {
 protected:
  void SetUp() override {
    probes.useClock(clock);
    test::setEnv("USERNAME", "Zé");
  }

  TempDir dir;
  LogCapture log;
  FakeClock clock{at(2026, 3, 3, 14, 3, 7)};
  FakePlatform platform;
  FakeProbes& probes = platform.fakeProbes;
  Settings settings = defaultSettings();
  Control control;
  Recorder recorder{platform, clock, "ffmpeg.exe", settings, dir.file("config.json"), control, dir.file("estado.json"),
                    ""};
  const std::string path = dir.file("Zé 2026-03-03 cliques e teclado.txt");
  const ActivityLog activity{dir.path(), "Zé"};
  const std::string windows = dir.file("Zé 2026-03-03 atividade.txt");
};

TEST_F(InputTask, LooksOnItsClockAndTakesEventsAsTheyCome) {
  probes.setLastInput(LastInput{1000, true, Duration::zero()});  // input just now
  {
    Task task(clock);
    task.start([&](Task& t) { keepJournals(recorder, activity, dir.path(), probes, t); });
    EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(1)));  // not recording
    EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(1)));
  }
  recorder.setRecording(true);
  probes.setLastInput(LastInput{2000, true, Duration::zero()});
  Task task(clock);
  task.start([&](Task& t) { keepJournals(recorder, activity, dir.path(), probes, t); });
  // Busy for 5 s after the input, then once a second.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(clock.runUntilNextWait(), std::optional<Duration>(milliseconds(250))) << i;
  EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(1)));
  EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(1)));
  EXPECT_EQ(probes.cursorReads(), 1);  // the tick moved only at the first look
  // 14:03:16.0: a press during a wait is written without waiting for the look.
  probes.sendMouse(press(kRight, {0.25, 0.5, true}));
  for (int i = 0; i < 1000 && readAll(path) == "<missing>"; ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(readAll(path), "14:03:16.0\tclique direito\t0.250\t0.500\n");
}

TEST_F(InputTask, WithoutMouseEventsTheButtonsAreSampled) {
  probes.refuseMouseWatch();
  recorder.setRecording(true);
  {
    Task task(clock);
    task.start([&](Task& t) { keepJournals(recorder, activity, dir.path(), probes, t); });
    EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(milliseconds(30)));
    probes.setButtons(true, false);
    for (int i = 0; i < 5; ++i) clock.runUntilNextWait();  // held across samples: one click
    probes.setButtons(false, false);
    clock.runUntilNextWait();
    clock.runUntilNextWait();
  }
  EXPECT_EQ(log.lines(), std::vector<std::string>{"sem os eventos do mouse, lendo os botões a cada 30 ms: recusado"});
  EXPECT_EQ(readAll(path), "14:03:07.0\tclique\t0.500\t0.500\n");
}

// The activity journal's passes share the task: one a second on the same
// clock as the looks, whether the looks come every second or four times as
// often.
TEST_F(InputTask, TheWindowPassesComeEachSecondBetweenTheLooks) {
  recorder.setRecording(true);
  probes.setWindow("notepad", "texto.txt - Bloco de notas");
  probes.setLastInput(LastInput{2000, true, Duration::zero()});  // busy: looks every 250 ms
  {
    Task task(clock);
    task.start([&](Task& t) { keepJournals(recorder, activity, dir.path(), probes, t); });
    // To 1.5 s, where only the typing is looked at: the window changes
    // between two passes.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(clock.runUntilNextWait(), std::optional<Duration>(milliseconds(250))) << i;
    probes.setWindow("regedit", "Editor do Registro");
    for (int i = 0; i < 5; ++i) ASSERT_EQ(clock.runUntilNextWait(), std::optional<Duration>(milliseconds(250))) << i;
  }
  EXPECT_EQ(probes.windowLooks(), 3);  // at 0, 1 and 2 s
  EXPECT_EQ(readAll(windows), "14:03:07\t(app aberto, versão " + std::string(kVersion) +
                                  ")\n14:03:07\tnotepad\ttexto.txt - Bloco de notas\n"
                                  "14:03:09\tregedit\tEditor do Registro\n");
}

// The chores share the task too: each job when it is due, after the pass and
// the look of the same moment, and the wait ends for the next one.
TEST_F(InputTask, ChoresRunBetweenTheLooksWhenTheyAreDue) {
  recorder.setRecording(true);
  probes.setWindow("notepad", "texto.txt - Bloco de notas");
  probes.setLastInput(LastInput{1000, true, std::chrono::minutes(10)});  // nobody at it
  const Duration start = clock.monotonic();
  std::mutex mu;
  std::vector<Duration> ran;
  {
    Task task(clock);
    task.start([&](Task& t) {
      Chores chores(t);
      chores.every(milliseconds(1500), true, [&] {
        std::lock_guard<std::mutex> lock(mu);
        ran.push_back(clock.monotonic() - start);
      });
      keepJournals(recorder, activity, dir.path(), probes, t, &chores);
    });
    // Nobody at it: a look and a pass each second.
    for (const Duration wait : std::vector<Duration>{seconds(1), milliseconds(500), milliseconds(500), seconds(1), seconds(1)}) {
      ASSERT_EQ(clock.runUntilNextWait(), std::optional<Duration>(wait));
    }
  }
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_EQ(ran, (std::vector<Duration>{Duration::zero(), milliseconds(1500), seconds(3)}));
  EXPECT_EQ(probes.windowLooks(), 4);  // at 0, 1, 2 and 3 s, none skipped for the chores
}

// A pass asked for (before a suspension) comes at once, also while the task
// waits for input, and is over when passNow returns.
TEST_F(InputTask, APassAskedForEndsTheWaitForInput) {
  recorder.setRecording(true);
  probes.useClock(systemClock());
  probes.setWindow("notepad", "antes");
  probes.setLastInput(LastInput{1000, true, std::chrono::minutes(1)});  // away: a look and a pass each second
  const std::string journal = journalPath(dir.path(), "Zé", today(systemClock().now()), "atividade.txt");
  Task task(systemClock());
  task.start([&](Task& t) { keepJournals(recorder, activity, dir.path(), probes, t); });
  for (int i = 0; i < 1000 && readAll(journal).find("antes") == std::string::npos; ++i) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  probes.setWindow("notepad", "depois");
  EXPECT_TRUE(task.passNow(milliseconds(300)));  // sooner than the next pass of its own
  EXPECT_NE(readAll(journal).find("\tnotepad\tdepois\n"), std::string::npos);
  task.stop();
  EXPECT_FALSE(task.passNow(seconds(1)));
}

// Stopped while the person types, as when the program closes: the period is
// written up to the stop.
TEST_F(InputTask, AStopWhileTypingWritesThePeriod) {
  recorder.setRecording(true);
  probes.setLastInput(LastInput{2000, true, Duration::zero()});
  {
    Task task(clock);
    task.start([&](Task& t) { keepJournals(recorder, activity, dir.path(), probes, t); });
    // The key comes while the task waits after its first look, so that the
    // next look sees it whatever the threads' timing.
    ASSERT_TRUE(clock.awaitNextWait());
    probes.setLastInput(LastInput{2100, true, Duration::zero()});  // a key, the cursor still
    clock.runUntilNextWait();
    clock.runUntilNextWait();
    clock.runUntilNextWait();
  }
  // The key came at 07.25; a period runs half a second past its last key.
  EXPECT_EQ(readAll(path), "14:03:07.2\tdigitou\taté 14:03:07.7\n");
}

// While a private window is on the screen the journals keep out of it, even
// before the encoder has stopped: the activity journal says why, once, and
// no click or typing is written.
TEST_F(InputTask, APrivateWindowKeepsEveryWindowAndClickOutOfTheJournals) {
  test::FakeWindows seen;
  Settings s = defaultSettings();
  s.PrivateTitles = {"extrato"};
  Recorder guarded{platform, clock, "ffmpeg.exe", s, dir.file("config.json"), control, dir.file("estado.json"), "",
                   seen};
  guarded.setRecording(true);
  probes.setWindow("chrome", "Extrato da conta - Google Chrome");
  seen.set({test::window("C:\\Chrome\\chrome.exe", "Extrato da conta - Google Chrome"),
            test::window("notepad.exe", "Sem título - Bloco de Notas")});
  {
    Task task(clock);
    task.start([&](Task& t) { keepJournals(guarded, activity, dir.path(), probes, t); });
    for (int i = 0; i < 3; ++i) clock.runUntilNextWait();
    probes.sendMouse(press(kRight, {0.25, 0.5, true}));
    for (int i = 0; i < 3; ++i) clock.runUntilNextWait();
  }
  EXPECT_TRUE(guarded.PrivateWindowVisible());
  EXPECT_EQ(readAll(path), "<missing>");
  const std::string written = readAll(windows);
  EXPECT_EQ(written.find("Extrato"), std::string::npos) << written;
  EXPECT_EQ(written, "14:03:07\t(app aberto, versão 1.5.0)\n14:03:07\t(janela privada)\n");
}

// A new recordings folder from the settings window: the next lines of both
// journals go there, and those written stay where they are.
TEST_F(InputTask, ANewFolderTakesTheJournalsNextLines) {
  recorder.setRecording(true);
  probes.setWindow("notepad", "texto.txt - Bloco de notas");
  probes.setLastInput(LastInput{1000, true, std::chrono::minutes(10)});  // nobody at it: a look a second
  Settings next = recorder.settingsCopy();
  next.Folder = dir.file("nova pasta");
  {
    Task task(clock);
    task.start([&](Task& t) { keepJournals(recorder, activity, dir.path(), probes, t); });
    ASSERT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(1)));
    ASSERT_FALSE(recorder.ApplySettings(next));
    probes.setWindow("regedit", "Editor do Registro");
    ASSERT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(1)));
    ASSERT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(1)));
    probes.sendMouse(press(kLeft, {0.25, 0.5, true}));
    const std::string clicks = joinPath(dir.file("nova pasta"), "Zé 2026-03-03 cliques e teclado.txt");
    for (int i = 0; i < 1000 && readAll(clicks) == "<missing>"; ++i) std::this_thread::sleep_for(milliseconds(10));
    EXPECT_NE(readAll(clicks).find("\tclique\t0.250\t0.500\n"), std::string::npos) << readAll(clicks);
  }
  // The pass of the second that the change came in may still see notepad.
  EXPECT_EQ(readAll(windows), "14:03:07\t(app aberto, versão " + std::string(kVersion) +
                                  ")\n14:03:07\tnotepad\ttexto.txt - Bloco de notas\n");
  const std::string moved = readAll(joinPath(dir.file("nova pasta"), "Zé 2026-03-03 atividade.txt"));
  EXPECT_TRUE(moved == "14:03:08\tregedit\tEditor do Registro\n" || moved == "14:03:09\tregedit\tEditor do Registro\n")
      << moved;
  EXPECT_EQ(readAll(path), "<missing>");
}

}  // namespace
}  // namespace gt
