// The system's side of the private-window watch: the visible top-level
// windows, and the window events that ask for a look between the journals'
// passes. Windows in window_list_windows.cpp; the native build sees no
// windows (window_list_posix.cpp).
#pragma once

#include <functional>
#include <memory>

#include "base/error.h"
#include "recorder/privacy.h"

namespace gt {

// The lister of this platform; its callers take turns (PrivacyWatch's lock).
WindowLister& systemWindows();

// Window events (shown, hidden, brought to the front, renamed, minimised,
// restored, moved) of every program's top-level windows, delivered on the
// thread that started the watch while it handles its messages. Destroying it
// ends them; on that same thread.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
};

struct WindowEventsStart {
  std::unique_ptr<WindowEvents> events;
  Error error;  // why there are none
};

// Calls onEvent for each event, on the calling thread.
WindowEventsStart watchWindowEvents(std::function<void()> onEvent);

}  // namespace gt
