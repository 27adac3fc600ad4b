// The console's events (Ctrl+C, Ctrl+Break, the console closed, log-off,
// shutdown) when the program was started from one.
#pragma once

#include <windows.h>

#include <functional>

namespace gt {

// While it lives, the process is attached to its parent's console, if any,
// and every console event goes to the handler, on a thread the system starts
// for it; the handler says whether it took the event. One at a time.
class ConsoleEvents {
 public:
  explicit ConsoleEvents(std::function<bool(DWORD)> handler);
  ~ConsoleEvents();
  ConsoleEvents(const ConsoleEvents&) = delete;
  ConsoleEvents& operator=(const ConsoleEvents&) = delete;

 private:
  std::function<bool(DWORD)> handler_;
};

}  // namespace gt
