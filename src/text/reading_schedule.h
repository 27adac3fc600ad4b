// When the screen's text is read: only while the person is away (idle past
// the idle limit, the screen locked, or recording paused or off with no
// input for a minute: a pause is often made to work on something private),
// never on battery unless the charger is in, and never with the setting
// "ler_texto_da_tela" off. Reading goes frame by frame; the work asks between
// and within its steps whether it may go on, so it stops within a second of
// the person's return and picks up the same frame next time.
#pragma once

#include <functional>
#include <string>

#include "base/clock.h"
#include "base/task.h"
#include "state/status.h"

namespace gt::text {

enum class Power {
  Mains,     // on the charger, or a machine without a battery
  Charging,  // on battery with the charger in
  Battery,   // on battery alone, or a state the system does not tell
};

struct Presence {
  bool readingOn = true;  // the setting
  State state = StateStarting;
  Duration idle{};       // since the last keyboard or mouse input
  Duration idleLimit{};  // the settings' idle minutes
  Power power = Power::Mains;
};

// Without an idle limit (recording never stops for idleness) the person is
// away after this long without input; while paused or off, after the other.
inline constexpr Duration kAwayWithoutLimit = std::chrono::minutes(5);
inline constexpr Duration kAwayWhilePaused = std::chrono::minutes(1);

// Why no text is read now, for the log; empty when it may be read.
std::string whyNotReading(const Presence& p);

// Where the scheduler learns of the person; from the scheduler's task.
class PresenceSource {
 public:
  virtual ~PresenceSource() = default;
  virtual Presence presence() = 0;
};

enum class Step {
  Read,     // a frame was read (or skipped as read before): there may be more
  Nothing,  // nothing is left to read for now
  Stopped,  // keepGoing said no: the frame under way is read again next time
};

// The reading itself, on the scheduler's task. step reads one frame; it calls
// keepGoing at least every 250 ms of its work (also while it waits for a
// child process) and returns Stopped as soon as it says no, keeping nothing
// of the frame under way.
class ReadingWork {
 public:
  virtual ~ReadingWork() = default;
  virtual Step step(const std::function<bool()>& keepGoing) = 0;
};

// How often presence is looked at between steps, and how long the work
// rests after it had nothing to read (new recordings come meanwhile).
inline constexpr Duration kPresenceLook = std::chrono::milliseconds(500);
inline constexpr Duration kNothingRest = std::chrono::minutes(1);

class ReadingScheduler {
 public:
  ReadingScheduler(PresenceSource& presence, ReadingWork& work) : presence_(presence), work_(work) {}
  // The body of the reading task: returns when the task is asked to stop.
  void run(Task& task);

 private:
  PresenceSource& presence_;
  ReadingWork& work_;
};

}  // namespace gt::text
