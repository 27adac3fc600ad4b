#include "base/clock.h"

namespace gt {

// The steady clock (CLOCK_MONOTONIC) already stands still while the machine
// is suspended.
Duration SystemClock::awake() { return monotonic(); }

}  // namespace gt
