// The Win32 implementation of the platform seam: the program's hidden
// top-level window and its message loop, which carry the tray, the session's
// notices, close requests and log-off, and the console's events. Each of the
// other jobs is a unit of its own beside this one (platform_*_windows).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "app/platform.h"
#include "app/platform_console_windows.h"
#include "app/platform_session_windows.h"
#include "app/termination.h"
#include "tray/settings_window_windows.h"
#include "tray/tray_windows.h"
#include "base/win/win.h"

namespace gt {

// What the orderly close may take once a console is closed, and how long the
// console handler keeps the process alive meanwhile: Windows ends it about
// 5 s after the event.
inline constexpr Duration kConsoleCloseLimit = std::chrono::seconds(4);
inline constexpr Duration kConsoleHandlerWait = std::chrono::milliseconds(4500);
// What the orderly close may take at the end of the logon (WM_ENDSESSION):
// Windows lets a program that has not answered within about 5 s be ended.
inline constexpr Duration kEndSessionLimit = std::chrono::seconds(4);

class WindowsPlatform final : public Platform {
 public:
  // The clock times the console handler's wait.
  explicit WindowsPlatform(Clock& clock = systemClock());
  ~WindowsPlatform() override;

  bool acquireSingleInstance() override;
  bool acquireMomentGuard() override;
  std::string executableDir() override;
  int monitorCount() override;
  MessageBoxAnswer messageBox(const std::string& text, uint32_t buttons) override;
  bool confirm(const std::string& text, const std::string& accept, const std::string& cancel) override;
  void openFolder(const std::string& path) override;
  Error openInBrowser(const std::string& path) override;
  Duration idleDuration() override;
  bool inputOnUsersDesktop() override;
  InputProbes& probes() override;
  void runTray(std::function<void()> onReady, std::function<void()> onExit) override;
  void quitTray() override;
  TrayHost& tray() override;
  void showSettings(const SettingsSource& source) override;
  void showNotification(const std::string& title, const std::string& body) override;
  void onSessionChange(std::function<void(SessionChange)> handler) override;
  void onTermination(std::function<void()> handler) override;
  void endTerminationHandling() override;
  Duration terminationLimit() override { return terminationLimit_.load(); }
  void exitProcess(int status) override;

  // Called by the window procedure and the console handler.
  void requestTermination(Duration limit = Duration::max());
  // The console handler's work for one event; true when it was handled.
  bool consoleEvent(DWORD event);
  void runExitOnce();
  // The logon ends (WM_ENDSESSION): the exit callback, within kEndSessionLimit.
  void endSession();
  bool handleTrayMessage(UINT msg, WPARAM wparam, LPARAM lparam) { return tray_.handleMessage(msg, wparam, lparam); }
  // A session or power notice; false when it is none the program acts on.
  bool handleSessionMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  // On the loop's task: the session notices' retry timer fired.
  void retrySessionNotices() { sessionNotices_.retry(); }

 private:
  void lowerTerminationLimit(Duration limit);

  Clock& clock_;
  std::atomic<Duration> terminationLimit_{Duration::max()};
  HWND window_ = nullptr;
  WindowsTray tray_;
  SettingsWindow settings_;  // on the loop's task
  std::function<void()> onExit_;
  std::once_flag exitOnce_;
  std::function<void(SessionChange)> onSession_;
  SessionNotices sessionNotices_;
  // Ended before the rest (but the console's events), which its handler uses.
  TerminationTask termination_;
  // After all the rest, which its handler uses: it is attached last and
  // removed first.
  ConsoleEvents console_;
};

}  // namespace gt
