#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "disk/chores.h"
#include "fakes.h"
#include "base/task.h"

namespace gt {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using test::at;
using test::FakeClock;

// The jobs on the simulated clock: each at its own turns, the task's sleeps
// only as long as the next turn, a slow job's missed turns dropped, and a
// prompt end when the task is stopped.
TEST(Chores, EachJobAtItsTurnsOnOneThread) {
  FakeClock clock{at(2026, 3, 3, 14, 0, 0)};
  std::mutex mu;
  std::vector<std::string> ran;  // "job@seconds"
  auto note = [&](const char* name) {
    std::lock_guard<std::mutex> lock(mu);
    ran.push_back(std::string(name) + "@" + std::to_string(clock.monotonic() / seconds(1)));
  };
  {
    Task task(clock);
    task.start([&](Task& t) {
      Chores chores(t);
      int minutesCounted = 0;
      chores.every(minutes(5), true, [&] { note("disco"); });
      chores.every(minutes(1), false, [&] {
        note("resumo");
        if (++minutesCounted == 3) clock.advance(seconds(130));  // the turn of 180 s ends at 310 s
      });
      chores.every(seconds(90), false, [&] { note("relatorio"); });
      chores.run();
    });
    // After the turns of 0 s, the task sleeps only to each next turn.
    EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(60)));
    EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(30)));  // to 90 s
    EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(30)));  // to 120 s
    EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(60)));  // to 180 s
    EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(seconds(50)));  // from 310 s to 360 s
  }
  // The report's turn of 180 s and the disk's of 300 s come when the slow
  // minute ends; the minutes of 240 and 300 s are dropped.
  std::lock_guard<std::mutex> lock(mu);
  ASSERT_GE(ran.size(), 7u);  // and those of 360 s, when they came before the stop
  EXPECT_EQ(std::vector<std::string>(ran.begin(), ran.begin() + 7),
            (std::vector<std::string>{"disco@0", "resumo@60", "relatorio@90", "resumo@120", "resumo@180",
                                      "relatorio@310", "disco@310"}));
}

}  // namespace
}  // namespace gt
