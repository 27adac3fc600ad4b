#include <gtest/gtest.h>

#include "fakes.h"
#include "files.h"
#include "input.h"

namespace gt {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using test::at;
using test::FakeClock;
using test::FakeProbes;
using test::LogCapture;
using test::readAll;
using test::TempDir;

// The journal sampled every 30 ms on a simulated clock.
class Clicks : public ::testing::Test {
 protected:
  std::string file(const std::string& day = "2026-03-03") {
    return dir.file("Zé " + day + " cliques e teclado.txt");
  }
  void sample(bool recording = true) {
    clock.advance(milliseconds(30));
    journal.sample(clock.now(), clock.monotonic(), recording);
  }
  void samples(int n, bool recording = true) {
    for (int i = 0; i < n; ++i) sample(recording);
  }
  // Keys seen at this sample: the probe reports a fresh key press.
  void keySample() {
    probes.setSinceKeyPress(milliseconds(0));
    sample();
  }
  // Samples without keys, the last key press ageing from its time.
  void quietSamples(int n) {
    for (int i = 0; i < n; ++i) {
      probes.setSinceKeyPress(milliseconds(30 * (i + 1)));
      sample();
    }
  }

  TempDir dir;
  FakeClock clock{at(2026, 3, 3, 14, 3, 7)};
  FakeProbes probes;
  LogCapture log;
  InputJournal journal{dir.path(), "Zé", probes};
};

TEST_F(Clicks, PressesAreWrittenOnTheirEdgeWithThePlace) {
  probes.setCursor(ScreenFraction{0.5124, 0.2336, true});
  sample();  // 14:03:07.03, nothing down
  probes.setButtons(true, false);
  samples(100);  // held for 3 s: one line
  probes.setButtons(false, false);
  sample();
  probes.setButtons(true, false);  // a second click seen
  sample();
  probes.setButtons(false, false);
  sample();
  probes.setCursor(ScreenFraction{});  // the cursor cannot be read
  probes.setButtons(true, true);       // both at once: left first
  sample();
  EXPECT_EQ(readAll(file()),
            "14:03:07.0\tclique\t0.512\t0.234\n"
            "14:03:10.0\tclique\t0.512\t0.234\n"
            "14:03:10.1\tclique\tfora da tela gravada\n"
            "14:03:10.1\tclique direito\tfora da tela gravada\n");
}

TEST_F(Clicks, AButtonHeldAcrossTheStartOfRecordingClicksOnce) {
  probes.setButtons(false, true);
  samples(3, false);
  EXPECT_EQ(readAll(file()), "<missing>");
  sample();
  sample();
  probes.setButtons(false, false);
  sample(false);
  EXPECT_EQ(readAll(file()), "14:03:07.1\tclique direito\t0.500\t0.500\n");
}

TEST_F(Clicks, TypingPeriodsFollowTheGapRules) {
  struct Case {
    const char* name;
    int gapSamples;  // quiet samples between two bursts of keys
    int periods;
  } cases[] = {
      {"3 s apart: one period", 100, 1},    // 3.0 s after the last key
      {"just over 3.5 s: two periods", 118, 2},
      {"5 s apart: two periods", 166, 2},
  };
  for (const Case& c : cases) {
    TempDir d;
    InputJournal j{d.path(), "Zé", probes};
    clock.set(at(2026, 3, 3, 14, 0, 0));
    auto step = [&](bool key, int sinceMs) {
      probes.setSinceKeyPress(key ? milliseconds(0) : milliseconds(sinceMs));
      clock.advance(milliseconds(30));
      j.sample(clock.now(), clock.monotonic(), true);
    };
    step(true, 0);
    for (int i = 1; i <= c.gapSamples; ++i) step(false, 30 * i);
    step(true, 0);
    for (int i = 1; i <= 200; ++i) step(false, 30 * i);  // 6 s: the last period closes
    const std::string text = readAll(joinPath(d.path(), "Zé 2026-03-03 cliques e teclado.txt"));
    int lines = 0;
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines, c.periods) << c.name << "\n" << text;
    EXPECT_FALSE(j.typing()) << c.name;
  }
}

TEST_F(Clicks, APeriodRunsFromItsFirstKeyToHalfASecondAfterItsLast) {
  keySample();  // 14:03:07.03
  quietSamples(10);
  keySample();  // 14:03:07.36
  // sinceKeyPress stays under 500 ms for 16 more samples (to 14:03:07.84)...
  quietSamples(16);
  // ...then the period closes at the first sample more than 3 s later.
  probes.setSinceKeyPress(hours(1));
  samples(100);
  EXPECT_EQ(readAll(file()), "<missing>");
  sample();
  EXPECT_EQ(readAll(file()), "14:03:07.0\tdigitou\taté 14:03:07.8\n");
}

TEST_F(Clicks, ExactlyThreeSecondsIsNotEnoughToClose) {
  keySample();
  probes.setSinceKeyPress(hours(1));
  samples(100);  // exactly 3.000 s after the last recent sample
  EXPECT_TRUE(journal.typing());
  sample();
  EXPECT_FALSE(journal.typing());
}

TEST_F(Clicks, StoppingTheRecordingClosesTheOpenPeriodAtOnce) {
  keySample();
  keySample();
  sample(false);
  EXPECT_EQ(readAll(file()), "14:03:07.0\tdigitou\taté 14:03:07.0\n");
  samples(5, false);
  EXPECT_EQ(readAll(file()), "14:03:07.0\tdigitou\taté 14:03:07.0\n");
}

TEST_F(Clicks, AClickDuringTypingIsWrittenBeforeTheEarlierStampedPeriod) {
  keySample();
  probes.setButtons(true, false);
  sample();
  probes.setButtons(false, false);
  probes.setSinceKeyPress(hours(1));
  samples(120);
  EXPECT_EQ(readAll(file()),
            "14:03:07.0\tclique\t0.500\t0.500\n"
            "14:03:07.0\tdigitou\taté 14:03:07.0\n");
}

TEST_F(Clicks, TypingAcrossMidnightIsFiledUnderItsStart) {
  clock.set(at(2026, 3, 3, 23, 59, 58));
  for (int i = 0; i < 100; ++i) keySample();  // to 00:00:01
  sample(false);
  EXPECT_EQ(readAll(file("2026-03-03")), "23:59:58.0\tdigitou\taté 00:00:01.0\n");
  EXPECT_EQ(readAll(file("2026-03-04")), "<missing>");
  // A click after midnight goes to the new day.
  probes.setButtons(true, false);
  sample();
  EXPECT_EQ(readAll(file("2026-03-04")), "00:00:01.0\tclique\t0.500\t0.500\n");
}

TEST_F(Clicks, AFailedWriteIsLoggedAndTheStateGoesOn) {
  InputJournal j{dir.file("sumiu"), "Zé", probes};
  probes.setButtons(true, false);
  clock.advance(milliseconds(30));
  j.sample(clock.now(), clock.monotonic(), true);
  probes.setSinceKeyPress(milliseconds(0));
  probes.setButtons(false, false);
  clock.advance(milliseconds(30));
  j.sample(clock.now(), clock.monotonic(), true);
  clock.advance(milliseconds(30));
  j.sample(clock.now(), clock.monotonic(), false);
  EXPECT_FALSE(j.typing());
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& l : lines) EXPECT_EQ(l.rfind("não escreveu cliques e teclado: ", 0), 0u) << l;
}

}  // namespace
}  // namespace gt
