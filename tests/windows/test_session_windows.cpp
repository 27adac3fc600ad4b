// The hidden window and the system's notices of a locked or disconnected
// session and of a suspension: which reach the program, and what the window
// answers. Wine sends none of them by itself; here they are sent as Windows
// would, to the real window of a running tray loop.
#include "base/win/win.h"  // windows.h comes before wtsapi32.h

#include <wtsapi32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/platform_windows.h"
#include "recorder/session.h"

namespace gt {
namespace {

TEST(WindowsSessionNotices, EachNoticeReachesTheHandlerAsItsChange) {
  struct row {
    UINT msg;
    WPARAM code;
    std::optional<SessionChange> change;  // none: the window leaves it to the system
    LPARAM param = 0;
  };
  // The display's state as the power notices hand it over, and a setting
  // of another kind.
  struct setting {
    POWERBROADCAST_SETTING head;
    BYTE rest[sizeof(DWORD)];
  };
  auto display = [](GUID guid, DWORD state) {
    setting out{};
    out.head.PowerSetting = guid;
    out.head.DataLength = sizeof(DWORD);
    memcpy(out.head.Data, &state, sizeof state);
    return out;
  };
  setting off = display(GUID_CONSOLE_DISPLAY_STATE, 0), on = display(GUID_CONSOLE_DISPLAY_STATE, 1),
          dimmed = display(GUID_CONSOLE_DISPLAY_STATE, 2), other = display(GUID_ACDC_POWER_SOURCE, 0);
  RECT suggested{0, 0, 800, 600};
  auto ptr = [](auto& x) { return reinterpret_cast<LPARAM>(&x); };
  const std::vector<row> rows = {
      {WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, SessionChange::Locked},
      {WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, SessionChange::Unlocked},
      {WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT, SessionChange::Disconnected},
      {WM_WTSSESSION_CHANGE, WTS_REMOTE_DISCONNECT, SessionChange::Disconnected},
      {WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, SessionChange::Connected},
      {WM_WTSSESSION_CHANGE, WTS_REMOTE_CONNECT, SessionChange::Connected},
      {WM_WTSSESSION_CHANGE, WTS_SESSION_LOGON, std::nullopt},
      {WM_WTSSESSION_CHANGE, WTS_SESSION_REMOTE_CONTROL, std::nullopt},
      {WM_POWERBROADCAST, PBT_APMSUSPEND, SessionChange::Suspending},
      {WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, SessionChange::Resumed},
      {WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, SessionChange::Resumed},
      {WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, std::nullopt},
      {WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, SessionChange::DisplayOff, ptr(off)},
      {WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, SessionChange::DisplayOn, ptr(dimmed)},
      {WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, SessionChange::DisplayOn, ptr(on)},
      {WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, std::nullopt, ptr(other)},
      {WM_DISPLAYCHANGE, 32, SessionChange::ScreensChanged, MAKELPARAM(800, 600)},
      {WM_DPICHANGED, MAKEWPARAM(144, 144), SessionChange::ScreensChanged, ptr(suggested)},
  };
  WindowsPlatform platform;
  std::mutex mu;
  std::vector<SessionChange> got;
  std::vector<std::string> failures;
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    platform.quitTray();  // never leave the test hanging
  });
  platform.onSessionChange([&](SessionChange change) {
    std::lock_guard<std::mutex> lock(mu);
    got.push_back(change);
  });
  platform.runTray(
      [&] {
        HWND window = FindWindowW(L"GravadorTavuJanela", nullptr);
        for (const row& r : rows) {
          size_t before;
          {
            std::lock_guard<std::mutex> lock(mu);
            before = got.size();
          }
          // The system sends these, and waits for the answer.
          const LRESULT answer = SendMessageW(window, r.msg, r.code, r.param);
          std::lock_guard<std::mutex> lock(mu);
          const std::string name = std::to_string(r.msg) + "/" + std::to_string(r.code);
          if (r.change) {
            if (got.size() != before + 1 || got.back() != *r.change) failures.push_back(name + ": not its change");
          } else if (got.size() != before) {
            failures.push_back(name + ": reached the handler");
          }
          // A power notice the program acts on is answered as handled.
          if (r.msg == WM_POWERBROADCAST && r.change && answer != TRUE) failures.push_back(name + ": not TRUE");
        }
        platform.quitTray();
      },
      [] {});
  done = true;
  watchdog.join();
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(got.size(), 14u);
}

}  // namespace
}  // namespace gt
