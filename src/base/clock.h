// The clock seam: wall-clock readings, a monotonic reading and waiting, so
// that everything that depends on time can run on a simulated clock in tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "base/times.h"

namespace gt {

using Duration = std::chrono::nanoseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  // The current local wall-clock time.
  virtual Time now() = 0;
  // A monotonic reading for elapsed times.
  virtual Duration monotonic() = 0;
  // The time the machine has been awake: a monotonic reading that stands
  // still while it sleeps. On Windows the monotonic reading (the performance
  // counter) goes on through a sleep, so the wall clock's lead over this one
  // is what tells of a sleep that came without notice.
  virtual Duration awake() { return monotonic(); }
  // Waits on cv (with lock held by the caller) until ready() is true or the
  // duration has passed on this clock. Returns ready()'s last value.
  virtual bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration d,
                       const std::function<bool()>& ready) = 0;
  // Sleeps for the duration on this clock.
  void sleepFor(Duration d);
};

// The real clock of the machine.
class SystemClock final : public Clock {
 public:
  Time now() override;
  Duration monotonic() override;
  Duration awake() override;
  bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration d,
               const std::function<bool()>& ready) override;
};

// The clock every part of the program uses unless a test hands in another.
Clock& systemClock();

}  // namespace gt
