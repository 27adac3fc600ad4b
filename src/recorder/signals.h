// The Recorder's three signals, under one lock so that a waiter can wait for
// any of them at once:
// - changed: holds at most one pending wake-up; a nudge never blocks and is
//   dropped when one is already pending;
// - quit and done: set once, never cleared; every present and future waiter
//   sees them.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "base/clock.h"

namespace gt {

enum class Wake { Quit, Nudge, Elapsed };

class RecorderSignals {
 public:
  explicit RecorderSignals(Clock& clock) : clock_(clock) {}

  void nudge();
  bool takeNudge();
  void setQuit();
  // Sets quit with a monotonic time by which an encoder run must have ended
  // (the system ends the process soon after); the earliest such time counts.
  void setQuitBy(Duration deadline);
  bool quitSet() const;
  // That time; Duration::max() while quit came without one.
  Duration quitDeadline() const;
  void setDone();
  bool doneSet() const;

  // Blocks until the first of: quit set (false), a nudge (taken; true), the
  // duration passed (true). A duration of zero or less passes at once.
  bool wait(Duration d);
  // The same, telling which of the three ended the wait.
  Wake waitWake(Duration d);
  // Waits for done at most d; true when done is set.
  bool waitDone(Duration d);
  // Waits at most d until quit, a pending nudge (not taken) or extra() holds;
  // another task wakes such a waiter with poke().
  void waitAny(Duration d, const std::function<bool()>& extra);
  void poke();

  Clock& clock() { return clock_; }

 private:
  Clock& clock_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool changed_ = false;
  bool quit_ = false;
  Duration quitDeadline_ = Duration::max();
  bool done_ = false;
};

}  // namespace gt
