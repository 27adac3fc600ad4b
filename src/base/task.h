// A background task of the program: one thread that runs until the process
// ends or its owner stops it, sleeping on the program's clock between passes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "base/clock.h"

namespace gt {

class Task {
 public:
  explicit Task(Clock& clock) : clock_(clock) {}
  // Stops the task and joins its thread.
  ~Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // Runs body on a thread of its own, named name when given; body returns
  // when sleep says so. A task already stopped never runs.
  void start(std::function<void(Task&)> body, const char* name = nullptr);
  // Sleeps for d on the clock; false as soon as the task is asked to stop.
  bool sleep(Duration d);
  // Asks the task to stop, wakes it and waits for its thread to end; any task
  // may call it, also before start.
  void stop();
  // Cuts the body's sleep short for a pass now, and waits at most d until a
  // pass that began after this call has ended. False when none ended in time
  // or the task is stopping.
  bool passNow(Duration d);
  bool stopping();
  // For a body that waits on something other than the clock: while set,
  // interrupt runs when the task is asked to stop (at once when it already
  // was) or for a pass now, under the task's lock, so it must only signal.
  // Cleared with nullptr before what it signals goes away.
  void setInterrupt(std::function<void()> interrupt);
  // For such a body, which marks its passes itself instead of sleeping
  // between them: whether a pass now was asked for, and a pass's beginning
  // (which takes that wish) and end.
  bool passWanted();
  void beginPass();
  void endPass();

  Clock& clock() { return clock_; }

 private:
  Clock& clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  bool woken_ = false;     // the next sleep returns at once
  bool betweenPasses_ = false;  // the body sleeps, or has ended a pass and not begun the next
  uint64_t sleeps_ = 0;    // sleeps the body has begun, or passes it ended: a count of ended passes
  std::function<void()> interrupt_;
  std::mutex threadMu_;  // guards thread_: start and stop may come from different tasks
  std::thread thread_;
};

// A ticker on a task: ticks at start + k × period. A tick that comes while
// the previous one is still being handled is skipped, not caught up.
class Ticker {
 public:
  Ticker(Task& task, Duration period) : task_(task), period_(period), next_(task.clock().monotonic() + period) {}
  // Sleeps until the next tick; false when the task is asked to stop.
  bool next();

 private:
  Task& task_;
  const Duration period_;
  Duration next_;
};

}  // namespace gt
