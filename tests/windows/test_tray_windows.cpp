#include "base/win/win.h"  // windows.h comes before shellapi.h

#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "fakes.h"
#include "tray/icons.h"
#include "base/log.h"
#include "app/platform_windows.h"
#include "tray/tray_windows.h"

namespace gt {
namespace {

TEST(WindowsTrayIcon, EveryIconLoadsAtTheSizesTheShellAsksFor) {
  for (const Icon icon : {Icon::Recording, Icon::Paused, Icon::Off, Icon::Neutral}) {
    for (const int side : {16, 20, 24, 32, 48}) {
      win::ScopedIcon h = iconFromIco(iconBytes(icon), side);
      EXPECT_NE(h.get(), nullptr) << static_cast<int>(icon) << " at " << side;
    }
  }
  EXPECT_EQ(iconFromIco("", 16).get(), nullptr);
  EXPECT_EQ(iconFromIco(iconBytes(Icon::Off).substr(0, 40), 16).get(), nullptr);  // cut short
}

TEST(WindowsTrayClicks, AClickReachesTheHandlerOnTheCallingTaskUntilQuit) {
  WindowsTray tray;
  tray.deliverClick(1);  // no handler yet: dropped
  std::vector<MenuItem> got;
  std::thread::id on;
  tray.onClick([&](MenuItem item) {
    got.push_back(item);
    on = std::this_thread::get_id();
  });
  tray.deliverClick(4);
  EXPECT_EQ(got, std::vector<MenuItem>{4});
  EXPECT_EQ(on, std::this_thread::get_id());
  tray.quit();
  tray.deliverClick(5);
  EXPECT_EQ(got, std::vector<MenuItem>{4});
}

// While the shell works on our icon, the window's task may handle messages
// sent to our window and the other tasks change the tray: none of them may
// wait for the shell. The shell gets its own copy of the icon.
TEST(WindowsTrayIcon, TheShellIsCalledWithoutTheTraysLock) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  WindowsTray tray;
  const MenuItem item = tray.addCheckbox("Gravar o microfone", "", true);
  std::thread other;
  std::atomic<bool> otherDone{false};
  bool doneWhileShellWorked = false, iconStillValid = false;
  int calls = 0;
  tray.setShellNotify([&](DWORD message, NOTIFYICONDATAW* data) {
    if (message != NIM_ADD || calls++ > 0) return TRUE;
    other = std::thread([&] {
      tray.setIcon(iconBytes(Icon::Paused));  // destroys the icon the shell was handed
      tray.setTooltip("Gravador Tavu: Pausado até 15:00");
      (void)tray.checked(item);
      otherDone = true;
    });
    for (int i = 0; i < 1000 && !otherDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    doneWhileShellWorked = otherDone;
    ICONINFO info{};
    iconStillValid = GetIconInfo(data->hIcon, &info) != FALSE;
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    return TRUE;
  });
  bool shown = false;
  tray.attach(window, [&] { shown = true; }, [] {});
  other.join();
  EXPECT_TRUE(doneWhileShellWorked);
  EXPECT_TRUE(iconStillValid);
  EXPECT_TRUE(shown);
  tray.detach();
  DestroyWindow(window);
}

// Needs the notification area of Wine's desktop shell (the prefix's
// "Desktop" setting); the ready callback comes only once the icon exists.
TEST(WindowsTrayIcon, RunLoopShowsTheIconCallsReadyAndQuitsOnce) {
  WindowsPlatform platform;
  auto& tray = static_cast<WindowsTray&>(platform.tray());
  std::atomic<int> exits{0};
  std::atomic<bool> ready{false}, shownAtReady{false};
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    platform.quitTray();  // never leave the test hanging
  });
  platform.runTray(
      [&] {
        ready = true;
        shownAtReady = tray.iconShown();
        tray.setIcon(iconBytes(Icon::Recording));
        tray.setTooltip("Gravador Tavu: Gravando a tela desde 10:00");
        tray.addItem("Iniciando", "");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tray.quit();
        tray.quit();  // once only
      },
      [&] { ++exits; });
  done = true;
  watchdog.join();
  EXPECT_TRUE(ready);
  EXPECT_TRUE(shownAtReady);
  EXPECT_FALSE(tray.iconShown());
  EXPECT_EQ(exits.load(), 1);
}



// Runs the platform's tray loop with the shell's calls handed to `shell`
// (the real icon never appears), `during` on the ready task, then quits; a
// watchdog ends a loop that never becomes ready.
void runTrayWith(WindowsPlatform& platform, WindowsTray::ShellNotify shell, std::function<void()> during,
                 Duration retryEvery = std::chrono::milliseconds(100)) {
  auto& tray = static_cast<WindowsTray&>(platform.tray());
  tray.setShellNotify(std::move(shell));
  tray.setRetryEvery(retryEvery);
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    platform.quitTray();
  });
  platform.runTray(
      [&] {
        if (during) during();
        platform.quitTray();
      },
      [] {});
  done = true;
  watchdog.join();
}

// A restarted shell knows no icon of ours; its "TaskbarCreated" broadcast
// puts ours back.
TEST(WindowsTrayIcon, ComesBackWhenTheShellRestarts) {
  WindowsPlatform platform;
  auto& tray = static_cast<WindowsTray&>(platform.tray());
  bool removed = false, back = false;
  runTrayWith(
      platform, [](DWORD message, NOTIFYICONDATAW* data) { return Shell_NotifyIconW(message, data); },
      [&] {
        HWND window = FindWindowW(L"GravadorTavuJanela", nullptr);
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = 1;
        removed = Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;  // as if the shell had gone
        SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        back = tray.iconShown() && Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;  // it was there again
      });
  EXPECT_TRUE(removed);
  EXPECT_TRUE(back);
}

// A busy shell at logon: the first adds time out, and no "TaskbarCreated"
// follows because the taskbar is there. The icon is tried again every
// interval until it is in; the first failure and the success are logged,
// and the program goes on (its ready callback) only then.
TEST(WindowsTrayIcon, AnAddThatTimesOutIsTriedAgainUntilTheIconIsIn) {
  test::LogCapture log;
  WindowsPlatform platform;
  std::vector<std::chrono::steady_clock::time_point> adds;
  std::atomic<bool> ready{false};
  size_t addsAtReady = 0;
  runTrayWith(
      platform,
      [&](DWORD message, NOTIFYICONDATAW*) {
        if (message == NIM_ADD) adds.push_back(std::chrono::steady_clock::now());
        if (message != NIM_DELETE && adds.size() <= 3) {
          SetLastError(ERROR_TIMEOUT);
          return FALSE;
        }
        return TRUE;
      },
      [&] {
        ready = true;
        addsAtReady = adds.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // no more tries once it is in
      });
  EXPECT_TRUE(ready);
  EXPECT_EQ(addsAtReady, 4u);
  ASSERT_EQ(adds.size(), 4u);
  for (size_t i = 1; i < adds.size(); ++i) EXPECT_GE(adds[i] - adds[i - 1], std::chrono::milliseconds(90)) << i;
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ícone fora da área de notificação, tentando de novo: Shell_NotifyIconW: " +
                          win::errorText(ERROR_TIMEOUT));
  EXPECT_EQ(lines[1], "ícone na área de notificação na tentativa 4");
}

// An add that timed out may have put the icon in all the same: the next add
// then fails as a second copy would, and a change of the icon finds it.
TEST(WindowsTrayIcon, AnAddThatTimedOutButWentInIsFoundByAChange) {
  test::LogCapture log;
  WindowsPlatform platform;
  int adds = 0, modifies = 0;
  std::atomic<bool> ready{false};
  runTrayWith(platform,
              [&](DWORD message, NOTIFYICONDATAW*) {
                if (message == NIM_ADD) {
                  ++adds;
                  SetLastError(adds == 1 ? ERROR_TIMEOUT : ERROR_INVALID_PARAMETER);
                  return FALSE;
                }
                if (message == NIM_MODIFY) ++modifies;
                return TRUE;
              },
              [&] { ready = true; });
  EXPECT_TRUE(ready);
  EXPECT_EQ(adds, 2);
  EXPECT_EQ(modifies, 1);
  EXPECT_EQ(log.lines().size(), 2u);
}

// The shell's record of one balloon.
struct balloon {
  DWORD message = 0;
  UINT flags = 0;
  std::wstring title, body;
};

// The notices the status callback raises are balloons from the icon, with
// their texts exactly, each in its turn; one raised before the icon is in
// waits for it, and raising never waits for the loop.
TEST(WindowsTrayNotices, AreBalloonsFromTheIconWithTheirTextsExactly) {
  test::LogCapture log;
  WindowsPlatform platform;
  std::mutex mu;
  std::vector<balloon> got;
  std::atomic<bool> addFails{true};
  runTrayWith(
      platform,
      [&](DWORD message, NOTIFYICONDATAW* data) {
        if (message == NIM_ADD && addFails.exchange(false)) {
          // Raised while the icon is not in yet.
          platform.showNotification("Gravação desligada",
                                    "Para voltar a gravar, use Ligar agora no ícone perto do relógio.");
          SetLastError(ERROR_TIMEOUT);
          return FALSE;
        }
        if (data->uFlags & NIF_INFO) {
          std::lock_guard<std::mutex> lock(mu);
          got.push_back({message, data->uFlags, data->szInfoTitle, data->szInfo});
        }
        return TRUE;
      },
      [&] {
        const auto start = std::chrono::steady_clock::now();
        platform.showNotification("Pausado até amanhã às 08:00", "Ele volta a gravar sozinho nessa hora.");
        platform.showNotification("Voltou a gravar", "O Gravador Tavu está gravando a tela e o microfone.");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
        for (int i = 0; i < 200; ++i) {
          {
            std::lock_guard<std::mutex> lock(mu);
            if (got.size() >= 3) break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      });
  std::lock_guard<std::mutex> lock(mu);
  ASSERT_EQ(got.size(), 3u);
  const std::pair<std::wstring, std::wstring> texts[] = {
      {L"Gravação desligada", L"Para voltar a gravar, use Ligar agora no ícone perto do relógio."},
      {L"Pausado até amanhã às 08:00", L"Ele volta a gravar sozinho nessa hora."},
      {L"Voltou a gravar", L"O Gravador Tavu está gravando a tela e o microfone."},
  };
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].message, static_cast<DWORD>(NIM_MODIFY)) << i;
    EXPECT_EQ(got[i].flags, static_cast<UINT>(NIF_INFO)) << i;
    EXPECT_EQ(got[i].title, texts[i].first) << i;
    EXPECT_EQ(got[i].body, texts[i].second) << i;
  }
}

// A balloon the shell refuses is logged, never lost in silence; texts longer
// than the shell's fields are cut at a whole character.
TEST(WindowsTrayNotices, ARefusedBalloonIsLoggedAndLongTextsAreCutWhole) {
  test::LogCapture log;
  WindowsPlatform platform;
  std::vector<balloon> got;
  std::atomic<int> seen{0};
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  runTrayWith(
      platform,
      [&](DWORD, NOTIFYICONDATAW* data) {
        if (!(data->uFlags & NIF_INFO)) return TRUE;
        got.push_back({0, data->uFlags, data->szInfoTitle, data->szInfo});
        ++seen;
        if (seen == 1) {
          SetLastError(ERROR_ACCESS_DENIED);
          return FALSE;
        }
        return TRUE;
      },
      [&] {
        platform.showNotification("Voltou a gravar", "corpo");
        platform.showNotification(std::string(62, 'a') + emoji, std::string(300, 'b'));
        for (int i = 0; i < 200 && seen < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].title, std::wstring(62, L'a'));  // the pair would not fit in 63
  EXPECT_EQ(got[1].body, std::wstring(255, L'b'));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"notificação falhou: Shell_NotifyIconW: " +
                                                  win::errorText(ERROR_ACCESS_DENIED)});
}

}  // namespace
}  // namespace gt
