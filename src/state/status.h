// The recorder's displayed state and the record the status callback gets:
// shared by the recorder, which sets them, and the tray, the journals and
// the report, which show them.
#pragma once

#include <cstdint>

#include "base/times.h"

namespace gt {

using State = int32_t;
inline constexpr State StateStarting = 0;
inline constexpr State StateRecording = 1;
inline constexpr State StatePaused = 2;
inline constexpr State StateRetrying = 3;
inline constexpr State StateDiskFull = 4;
inline constexpr State StateIdle = 5;
inline constexpr State StateOff = 7;
inline constexpr State StateLocked = 8;  // the screen is locked or the session disconnected
inline constexpr State StateAsleep = 9;  // the machine is suspending or asleep
inline constexpr State StatePrivate = 10;  // a private window is on the screen
// Held for a moment while recordings and journals the person asked to erase
// are erased.
inline constexpr State StateErasing = 11;
// config.json's private-window rules cannot be read: nothing is recorded
// until the file is mended.
inline constexpr State StateRulesUnreadable = 12;

struct Status {
  State state = StateStarting;
  Time Since;  // zero when the state has no start
  Time Until;  // zero when it has no end
  bool Microphone = false;
};

}  // namespace gt
