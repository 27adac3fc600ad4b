#include <gtest/gtest.h>

#include <mutex>

#include "fakes.h"
#include "text/reading_schedule.h"

namespace gt::text {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(ReadingSchedule, ReadsOnlyWhileThePersonIsAwayAndOnMainsOrCharging) {
  const Duration limit = minutes(5);
  struct Case {
    Presence p;
    bool reads;
  } cases[] = {
      {{true, StateRecording, seconds(10), limit, Power::Mains}, false},  // working
      {{true, StatePrivate, seconds(1), limit, Power::Mains}, false},
      {{true, StateRecording, minutes(5), limit, Power::Mains}, true},  // idle past the limit, not yet reported
      {{true, StateIdle, minutes(6), limit, Power::Mains}, true},
      {{true, StateIdle, seconds(0), limit, Power::Mains}, false},  // back, the state not yet changed
      {{true, StateLocked, seconds(0), limit, Power::Mains}, true},
      {{true, StatePaused, seconds(20), limit, Power::Charging}, false},  // working while paused
      {{true, StatePaused, minutes(1), limit, Power::Charging}, true},
      {{true, StateOff, minutes(2), limit, Power::Mains}, true},
      {{true, StateRecording, minutes(6), Duration::zero(), Power::Mains}, true},  // no idle limit
      {{true, StateRecording, minutes(4), Duration::zero(), Power::Mains}, false},
      {{true, StateIdle, minutes(6), limit, Power::Battery}, false},
      {{false, StateIdle, minutes(6), limit, Power::Mains}, false},  // the setting is off
      {{true, StateAsleep, minutes(6), limit, Power::Mains}, false},
      {{true, StateErasing, minutes(6), limit, Power::Mains}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whyNotReading(c.p).empty(), c.reads) << c.p.state << " " << static_cast<int>(c.p.power);
  }
}

class FakePresence final : public PresenceSource {
 public:
  Presence presence() override {
    std::lock_guard<std::mutex> lock(mu_);
    ++looks_;
    return p_;
  }
  void set(State state, Duration idle, Power power = Power::Mains) {
    std::lock_guard<std::mutex> lock(mu_);
    p_.state = state;
    p_.idle = idle;
    p_.power = power;
  }

 private:
  std::mutex mu_;
  Presence p_{true, StateRecording, seconds(0), minutes(5), Power::Mains};
  int looks_ = 0;
};

// Frames that take 800 ms of work each, in pieces of 200 ms between which it
// asks whether it may go on.
class FakeWork final : public ReadingWork {
 public:
  FakeWork(Clock& clock, int frames) : clock_(clock), frames_(frames) {}
  Step step(const std::function<bool()>& keepGoing) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (next_ >= frames_) return Step::Nothing;
    ++begun_[next_];
    for (int piece = 0; piece < 4; ++piece) {
      if (!keepGoing()) {
        stoppedAt_ = clock_.monotonic();
        return Step::Stopped;
      }
      clock_.sleepFor(milliseconds(200));
    }
    done_.push_back({next_, clock_.monotonic()});
    ++next_;
    return Step::Read;
  }
  std::vector<std::pair<int, Duration>> done() {
    std::lock_guard<std::mutex> lock(mu_);
    return done_;
  }
  int begun(int frame) {
    std::lock_guard<std::mutex> lock(mu_);
    return begun_[frame];
  }
  Duration stoppedAt() {
    std::lock_guard<std::mutex> lock(mu_);
    return stoppedAt_;
  }

 private:
  Clock& clock_;
  const int frames_;
  std::mutex mu_;
  int next_ = 0;
  std::map<int, int> begun_;
  std::vector<std::pair<int, Duration>> done_;
  Duration stoppedAt_{-1};
};

struct Running {
  test::FakeClock clock{test::at(2024, 3, 5, 12, 0)};
  FakePresence presence;
  Task task{clock};
  void runTo(Duration t) {
    while (clock.monotonic() < t) ASSERT_TRUE(clock.runUntilNextWait());
  }
};

TEST(ReadingSchedule, StopsWithinASecondOfTheReturnAndResumesTheSameFrame) {
  Running r;
  FakeWork work(r.clock, 5);
  ReadingScheduler scheduler(r.presence, work);
  r.task.start([&](Task& t) { scheduler.run(t); });

  r.runTo(seconds(30));  // the person works: nothing is read
  EXPECT_TRUE(work.done().empty());
  EXPECT_EQ(work.begun(0), 0);

  r.presence.set(StateIdle, minutes(6));
  r.runTo(seconds(32) + milliseconds(100));  // two frames and a part of the third
  r.presence.set(StateIdle, seconds(0));  // back, before the state says so
  const Duration back = r.clock.monotonic();
  r.runTo(seconds(60));
  ASSERT_GE(work.stoppedAt(), back);
  EXPECT_LE(work.stoppedAt() - back, seconds(1));
  const auto whileAway = work.done();
  ASSERT_EQ(whileAway.size(), 2u);
  for (const auto& [frame, when] : whileAway) EXPECT_LE(when, back);

  // On battery alone nothing is read, with the charger in it goes on from the
  // frame it stopped in, which is read once.
  r.presence.set(StateLocked, seconds(0), Power::Battery);
  r.runTo(seconds(90));
  EXPECT_EQ(work.done().size(), 2u);
  r.presence.set(StateLocked, seconds(0), Power::Charging);
  r.runTo(seconds(120));
  const auto all = work.done();
  ASSERT_EQ(all.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(all[static_cast<size_t>(i)].first, i);
  EXPECT_EQ(work.begun(2), 2);  // begun, stopped, begun again
  EXPECT_EQ(work.begun(3), 1);
  r.task.stop();
}

}  // namespace
}  // namespace gt::text
