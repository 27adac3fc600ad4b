#include "recorder/signals.h"

#include <algorithm>

namespace gt {

void RecorderSignals::nudge() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    changed_ = true;
  }
  cv_.notify_all();
}

bool RecorderSignals::takeNudge() {
  std::lock_guard<std::mutex> lock(mu_);
  const bool was = changed_;
  changed_ = false;
  return was;
}

void RecorderSignals::setQuit() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
  }
  cv_.notify_all();
}

void RecorderSignals::setQuitBy(Duration deadline) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
    quitDeadline_ = std::min(quitDeadline_, deadline);
  }
  cv_.notify_all();
}

Duration RecorderSignals::quitDeadline() const {
  std::lock_guard<std::mutex> lock(mu_);
  return quitDeadline_;
}

bool RecorderSignals::quitSet() const {
  std::lock_guard<std::mutex> lock(mu_);
  return quit_;
}

void RecorderSignals::setDone() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    done_ = true;
  }
  cv_.notify_all();
}

bool RecorderSignals::doneSet() const {
  std::lock_guard<std::mutex> lock(mu_);
  return done_;
}

bool RecorderSignals::wait(Duration d) { return waitWake(d) != Wake::Quit; }

Wake RecorderSignals::waitWake(Duration d) {
  std::unique_lock<std::mutex> lock(mu_);
  clock_.waitFor(lock, cv_, d, [this] { return quit_ || changed_; });
  if (changed_) {
    changed_ = false;
    return Wake::Nudge;
  }
  return quit_ ? Wake::Quit : Wake::Elapsed;
}

bool RecorderSignals::waitDone(Duration d) {
  std::unique_lock<std::mutex> lock(mu_);
  return clock_.waitFor(lock, cv_, d, [this] { return done_; });
}

void RecorderSignals::waitAny(Duration d, const std::function<bool()>& extra) {
  std::unique_lock<std::mutex> lock(mu_);
  clock_.waitFor(lock, cv_, d, [&] { return quit_ || changed_ || extra(); });
}

void RecorderSignals::poke() {
  { std::lock_guard<std::mutex> lock(mu_); }
  cv_.notify_all();
}

}  // namespace gt
