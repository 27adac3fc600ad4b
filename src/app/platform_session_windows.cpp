#include "app/platform_session_windows.h"

#include <wtsapi32.h>

#include <cstring>

#include "base/log.h"
#include "base/win/win.h"

namespace gt {

namespace {
// A failed registration is tried again at this interval.
constexpr UINT kRetryMs = 15000;
}  // namespace

std::optional<SessionChange> sessionChangeOf(UINT msg, WPARAM code, LPARAM param) {
  if (msg == WM_DISPLAYCHANGE || msg == WM_DPICHANGED) return SessionChange::ScreensChanged;
  if (msg == WM_WTSSESSION_CHANGE) {
    switch (code) {
      case WTS_SESSION_LOCK:
        return SessionChange::Locked;
      case WTS_SESSION_UNLOCK:
        return SessionChange::Unlocked;
      case WTS_CONSOLE_DISCONNECT:
      case WTS_REMOTE_DISCONNECT:
        return SessionChange::Disconnected;
      case WTS_CONSOLE_CONNECT:
      case WTS_REMOTE_CONNECT:
        return SessionChange::Connected;
      default:
        return std::nullopt;
    }
  }
  if (msg == WM_POWERBROADCAST) {
    switch (code) {
      case PBT_APMSUSPEND:
        return SessionChange::Suspending;
      case PBT_APMRESUMEAUTOMATIC:
      case PBT_APMRESUMESUSPEND:
      case PBT_APMRESUMECRITICAL:
        return SessionChange::Resumed;
      case PBT_POWERSETTINGCHANGE: {
        // The console's display: 0 off, 1 on, 2 dimmed (still on).
        const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(param);
        if (setting == nullptr || setting->PowerSetting != GUID_CONSOLE_DISPLAY_STATE ||
            setting->DataLength < sizeof(DWORD)) {
          return std::nullopt;
        }
        DWORD state = 0;
        memcpy(&state, setting->Data, sizeof state);
        return state == 0 ? SessionChange::DisplayOff : SessionChange::DisplayOn;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

void SessionNotices::registerFor(HWND window) {
  window_ = window;
  if (window_ != nullptr && display_ == nullptr) {
    // The display's state comes at once, then with each change; a machine
    // in modern standby turns it off first, whether or not the sleep's own
    // notice comes.
    display_ = RegisterPowerSettingNotification(window_, &GUID_CONSOLE_DISPLAY_STATE, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (display_ == nullptr) logf("sem avisos de tela desligada: {}", win::lastError("RegisterPowerSettingNotification").message());
  }
  if (registered_ || window_ == nullptr) return;
  if (WTSRegisterSessionNotification(window_, NOTIFY_FOR_THIS_SESSION)) {
    registered_ = true;
    KillTimer(window_, kRetryTimer);
    return;
  }
  const DWORD code = GetLastError();
  // The timer tries again until it works, and the first failure is logged.
  if (retries_++ > 0) return;
  logf("sem avisos de tela bloqueada, tentando de novo: {}",
       win::lastError("WTSRegisterSessionNotification", code).message());
  SetTimer(window_, kRetryTimer, kRetryMs, nullptr);
}

void SessionNotices::unregister() {
  if (window_ == nullptr) return;
  KillTimer(window_, kRetryTimer);
  // A registration is undone before its window goes.
  if (registered_) WTSUnRegisterSessionNotification(window_);
  registered_ = false;
  if (display_ != nullptr) UnregisterPowerSettingNotification(display_);
  display_ = nullptr;
}

}  // namespace gt
