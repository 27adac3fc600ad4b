#include <windows.h>

#include "base/clock.h"

namespace gt {

Duration SystemClock::awake() {
  // In units of 100 ns, without the time spent asleep or hibernating.
  ULONGLONG ticks = 0;
  if (!QueryUnbiasedInterruptTime(&ticks)) return monotonic();
  return Duration(static_cast<int64_t>(ticks) * 100);
}

}  // namespace gt
