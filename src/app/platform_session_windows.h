// The session's notices to the program's window: the screen locked or
// unlocked, the session disconnected or connected again, the computer going
// to sleep and waking, the screens turned off and on, and the screens'
// layout changed (a monitor, a resolution, a scale, a dock). All on the
// window's thread.
#pragma once

#include <windows.h>

#include <optional>

#include "recorder/session.h"

namespace gt {

// The change a window message tells of; nullopt for any other message.
// For a power setting's change, param is its POWERBROADCAST_SETTING.
std::optional<SessionChange> sessionChangeOf(UINT msg, WPARAM code, LPARAM param);

class SessionNotices {
 public:
  // The timer the window's procedure hands to retry().
  static constexpr UINT_PTR kRetryTimer = 1;

  // Registers the window for this session's notices and for the display's
  // state; when the terminal services do not take it yet (early at logon),
  // logs the first failure and sets a timer that tries again until it works.
  void registerFor(HWND window);
  // The retry timer fired.
  void retry() { registerFor(window_); }
  // Before the window goes: the registration and the timer are undone.
  void unregister();

 private:
  HWND window_ = nullptr;
  bool registered_ = false;
  HPOWERNOTIFY display_ = nullptr;
  int retries_ = 0;
};

}  // namespace gt
