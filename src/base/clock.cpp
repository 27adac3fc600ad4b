#include "base/clock.h"

namespace gt {

void Clock::sleepFor(Duration d) {
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  waitFor(lock, cv, d, [] { return false; });
}

Time SystemClock::now() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  int64_t secs = ns / 1000000000LL;
  int64_t rest = ns % 1000000000LL;
  if (rest < 0) {
    rest += 1000000000LL;
    secs -= 1;
  }
  return localTime(secs, static_cast<int32_t>(rest));
}

Duration SystemClock::monotonic() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SystemClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration d,
                          const std::function<bool()>& ready) {
  if (d <= Duration::zero()) return ready();
  return cv.wait_for(lock, d, ready);
}

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace gt
