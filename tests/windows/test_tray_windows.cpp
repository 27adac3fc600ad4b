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
#include "tray/toast.h"
#include "tray/toast_windows.h"
#include "tray/tray_windows.h"

namespace gt {
namespace {

std::string exeDir() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring path(buf, n);
  return win::narrow(path.substr(0, path.find_last_of(L'\\')));
}

std::string readFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(win::wide(path)), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void setEnv(const char* name, const std::string& value) {
  SetEnvironmentVariableW(win::wide(name).c_str(), value.empty() ? nullptr : win::wide(value).c_str());
}

// Runs toasts against the stand-in powershell.exe, put first on PATH, and
// keeps the log lines they write.
class Toast : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    setEnv("PATH", exeDir() + "\\fake-powershell;" + oldPath_);
    out_ = exeDir() + "\\toast-script.txt";
    DeleteFileW(win::wide(out_).c_str());
    setEnv("GT_FAKE_POWERSHELL_OUT", out_);
    setLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mu_);
      lines_.push_back(line.substr(line.find(' ', 11) + 1));  // without the date and time
    });
  }
  void TearDown() override {
    setLogSink({});
    setEnv("PATH", oldPath_);
    setEnv("GT_FAKE_POWERSHELL_OUT", "");
    setEnv("GT_FAKE_POWERSHELL_EXIT", "");
    setEnv("GT_FAKE_POWERSHELL_SLEEP_MS", "");
    DeleteFileW(win::wide(out_).c_str());
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_;
  }

  std::string oldPath_, out_;
  std::mutex mu_;
  std::vector<std::string> lines_;
};

TEST_F(Toast, PowerShellGetsTheScriptAndSuccessLogsNothing) {
  const std::string title = "Pausado até amanhã às 08:00";
  const std::string body = "D'Ávila & <Cia> \xF0\x9F\x98\x80";
  runToast(title, body);
  EXPECT_EQ(readFile(out_), toastScript(title, body));
  EXPECT_TRUE(lines().empty());
}

TEST_F(Toast, NonZeroExitIsLoggedWithTheTrimmedOutput) {
  setEnv("GT_FAKE_POWERSHELL_EXIT", "3");
  runToast("Voltou a gravar", "O Gravador Tavu está gravando a tela.");
  EXPECT_EQ(lines(), std::vector<std::string>{"notificação falhou: exit status 3 primeira parte, segunda parte\n"});
}

TEST_F(Toast, MissingPowerShellIsLogged) {
  setEnv("PATH", exeDir() + "\\pasta-que-nao-existe");
  runToast("Gravação desligada", "x");
  EXPECT_EQ(lines(), std::vector<std::string>{"notificação falhou: powershell.exe não encontrado no PATH \n"});
}

TEST_F(Toast, ShowNotificationNeverWaitsForPowerShell) {
  setEnv("GT_FAKE_POWERSHELL_SLEEP_MS", "1500");
  WindowsPlatform platform;
  const auto start = std::chrono::steady_clock::now();
  platform.showNotification("Voltou a gravar", "corpo");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // PowerShell finishes later.
  for (int i = 0; i < 300 && readFile(out_).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(readFile(out_), toastScript("Voltou a gravar", "corpo"));
}

// A toast's task must not outlive the platform: the program's log and the
// rest of what it uses are gone after it.
TEST_F(Toast, ToastsEndWithThePlatform) {
  setEnv("GT_FAKE_POWERSHELL_SLEEP_MS", "1500");
  setEnv("GT_FAKE_POWERSHELL_EXIT", "3");
  {
    WindowsPlatform platform;
    platform.showNotification("Voltou a gravar", "corpo");
  }
  EXPECT_EQ(lines(), std::vector<std::string>{"notificação falhou: exit status 3 primeira parte, segunda parte\n"});
}

TEST_F(Toast, APowerShellThatHangsIsEndedThreeSecondsIntoTheEnd) {
  setEnv("GT_FAKE_POWERSHELL_SLEEP_MS", "60000");
  test::FakeClock clock{test::at(2026, 3, 3, 9, 0, 0)};
  auto platform = std::make_unique<WindowsPlatform>(clock);
  platform->showNotification("Voltou a gravar", "corpo");
  std::atomic<bool> gone{false};
  std::thread end([&] {
    platform.reset();
    gone = true;
  });
  EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(kToastEndWait));
  end.join();
  EXPECT_TRUE(gone);
  const auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].rfind("notificação falhou: exit status 1", 0), 0u) << l[0];  // ended by the kill
  EXPECT_TRUE(readFile(out_).empty());
}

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

}  // namespace
}  // namespace gt

namespace gt {
namespace {

// A restarted shell knows no icon of ours; its "TaskbarCreated" broadcast
// puts ours back.
TEST(WindowsTrayIcon, ComesBackWhenTheShellRestarts) {
  WindowsPlatform platform;
  auto& tray = static_cast<WindowsTray&>(platform.tray());
  std::atomic<bool> removed{false}, back{false};
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    platform.quitTray();
  });
  platform.runTray(
      [&] {
        HWND window = FindWindowW(L"GravadorTavuJanela", nullptr);
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = 1;
        removed = Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;  // as if the shell had gone
        SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        back = tray.iconShown() && Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;  // it was there again
        tray.quit();
      },
      [] {});
  done = true;
  watchdog.join();
  EXPECT_TRUE(removed);
  EXPECT_TRUE(back);
}

}  // namespace
}  // namespace gt
