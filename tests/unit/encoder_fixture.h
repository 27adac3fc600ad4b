// What the encoder tests share: a clock that a test steps through the waits
// of the encoder run one by one, and a Recorder over a temporary folder.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "recorder/encoder.h"
#include "fakes.h"
#include "recorder/recorder.h"

namespace gt::test {

// Simulated time that moves only when the test says, plus a view of the waits
// that tasks begin on it, so that a test can walk a task through its waits
// without sleeping. A wait's end is fixed when it begins, so a step that
// comes right after the wait began still ends it.
class StepClock final : public Clock {
 public:
  explicit StepClock(Time start) : now_(start) {}
  Time now() override {
    std::lock_guard<std::mutex> own(mu_);
    return now_;
  }
  Duration monotonic() override {
    std::lock_guard<std::mutex> own(mu_);
    return mono_;
  }
  Duration awake() override {
    std::lock_guard<std::mutex> own(mu_);
    return mono_ - slept_;
  }
  bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration d,
               const std::function<bool()>& ready) override {
    Duration deadline;
    {
      std::lock_guard<std::mutex> own(mu_);
      deadline = mono_ + d;
      ++begun_;
      last_ = d;
      lastEnd_ = deadline;
    }
    began_.notify_all();
    for (;;) {
      if (ready()) return true;
      if (monotonic() >= deadline) return false;
      // Real time only to let other tasks run; simulated time decides.
      cv.wait_for(lock, std::chrono::milliseconds(1));
    }
  }

  // Waits (real time, at most 10 s) until a wait begins after the previous
  // one seen, moves time to its end and returns its length; nullopt when
  // stop() holds first.
  // With during, that runs first with the wait's length, once the wait has
  // begun: what a child does while the task waits (its output) comes before
  // the wait's end.
  std::optional<Duration> step(const std::function<bool()>& stop = [] { return false; },
                               const std::function<void(Duration)>& during = nullptr) {
    std::unique_lock<std::mutex> own(mu_);
    began_.wait_for(own, std::chrono::seconds(10), [&] { return begun_ > seen_ || stop(); });
    if (begun_ <= seen_) return std::nullopt;
    seen_ = begun_;
    if (during) {
      const Duration length = last_;
      own.unlock();
      during(length);
      own.lock();
    }
    moveTo(lastEnd_);
    return last_;
  }
  // The same, for a wait of this length only; false when none began.
  bool stepWhen(Duration length) {
    std::unique_lock<std::mutex> own(mu_);
    if (!began_.wait_for(own, std::chrono::seconds(10), [&] { return begun_ > seen_ && last_ == length; })) {
      return false;
    }
    seen_ = begun_;
    moveTo(lastEnd_);
    return true;
  }
  void advance(Duration d) {
    std::lock_guard<std::mutex> own(mu_);
    moveTo(mono_ + d);
  }
  // The machine slept for d: the wall clock and the monotonic reading (as
  // Windows' performance counter does) move on, the awake time does not.
  void sleepMachine(Duration d) {
    std::lock_guard<std::mutex> own(mu_);
    moveTo(mono_ + d);
    slept_ += d;
  }
  // Wakes a step() so that it looks at its stop condition again.
  void wake() {
    { std::lock_guard<std::mutex> own(mu_); }
    began_.notify_all();
  }

 private:
  void moveTo(Duration mono) {
    if (mono <= mono_) return;
    now_ = addNanos(now_, (mono - mono_).count());
    mono_ = mono;
  }

  std::mutex mu_;
  std::condition_variable began_;
  Time now_;
  Duration mono_{};
  Duration slept_{};
  uint64_t begun_ = 0, seen_ = 0;
  Duration last_{}, lastEnd_{};
};

// A Recorder over a temporary folder, the encoder runs it starts on a task of
// their own, and the means to step them.
class EncoderTest : public ::testing::Test {
 protected:
  void makeRecorder(const std::string& ffmpeg, int64_t idleMinutes = 5) {
    Settings s = defaultSettings();
    s.Folder = dir.path();
    s.IdleMinutes = idleMinutes;
    Control c;
    c.turnOn();
    recorder = std::make_unique<Recorder>(platform, clock, ffmpeg, s, dir.file("config.json"), c,
                                          dir.file("estado.json"), "");
  }
  void TearDown() override {
    if (run.joinable()) {
      recorder->signals().setQuit();
      stepToEnd();
    }
  }

  // Starts runFFmpeg on its own task.
  void startRun(EncoderRunner& runner, const std::string& device = "", Duration micRetry = Duration::zero()) {
    run = std::thread([this, &runner, device, micRetry] {
      outcome = runner.runFFmpeg(*recorder, recorder->encoderJob(device, micRetry));
      finished = true;
      clock.wake();
    });
  }
  // Waits (real time, bounded) until the run has marked the recorder as recording.
  bool recordingStarted() {
    for (int i = 0; i < 10000 && !finished; ++i) {
      if (recorder->IsRecording()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return recorder->IsRecording();
  }
  // Steps every wait of the run until it returns; the number of waits.
  int stepToEnd(const std::function<void()>& eachStep = nullptr) {
    int n = 0;
    while (!finished) {
      if (!clock.step([this] { return finished.load(); })) break;
      ++n;
      if (eachStep) eachStep();
    }
    if (run.joinable()) run.join();
    return n;
  }
  // The same, with duringEachWait run as each wait has begun, before time
  // moves to its end.
  int stepToEndWith(const std::function<void(Duration)>& duringEachWait) {
    int n = 0;
    while (!finished) {
      if (!clock.step([this] { return finished.load(); }, duringEachWait)) break;
      ++n;
    }
    if (run.joinable()) run.join();
    return n;
  }
  // Waits for the run's end without moving time.
  void joinRun() {
    if (run.joinable()) run.join();
  }
  Duration elapsed() { return clock.monotonic(); }

  TempDir dir;
  StepClock clock{at(2026, 3, 3, 14, 0, 0)};
  FakePlatform platform;
  LogCapture log;
  std::unique_ptr<Recorder> recorder;
  std::thread run;
  std::atomic<bool> finished{false};
  RunOutcome outcome;
};

}  // namespace gt::test
