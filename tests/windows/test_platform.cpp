#include "base/win/win.h"  // windows.h comes before shellapi.h

#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/cmdline.h"
#include "fakes.h"
#include "app/platform_display_windows.h"
#include "app/platform_explorer_windows.h"
#include "app/platform_windows.h"
#include "journals/probes_windows.h"

namespace gt {
namespace {

TEST(WindowsCommandLine, CommandLineToArgvWGivesEveryArgumentBack) {
  const std::vector<std::string> args = {
      "C:\\Program Files\\Gravador Tavu\\gravador-tavu-ffmpeg.exe",
      "video=Microfone (Realtek \"High\" Definition)",
      "C:\\Users\\José da Silva\\Gravador Tavu\\José 2026-03-03 14-05-00.mkv",
      "100%",
      "termina com barra\\",
      "\\\\servidor\\pasta",
      "",
      "a\\\\\"b",
      "tab\taqui",
  };
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(win::wide(buildCommandLine(args)).c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(argc, static_cast<int>(args.size()));
  for (int i = 0; i < argc; ++i) EXPECT_EQ(win::narrow(argv[i]), args[static_cast<size_t>(i)]);
  LocalFree(argv);
}

TEST(WindowsPlatform, OnlyOneHolderOfTheInstanceMutex) {
  WindowsPlatform p;
  EXPECT_TRUE(p.acquireSingleInstance());
  EXPECT_FALSE(p.acquireSingleInstance());
}

// A moment's copy is guarded apart: it runs beside the running program.
TEST(WindowsPlatform, OnlyOneHolderOfTheMomentMutexBesideTheInstanceMutex) {
  WindowsPlatform p;
  (void)p.acquireSingleInstance();
  EXPECT_TRUE(p.acquireMomentGuard());
  EXPECT_FALSE(p.acquireMomentGuard());
}

TEST(WindowsPlatform, ExecutableDirIsThisProgramsFolder) {
  WindowsPlatform p;
  const std::string dir = p.executableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '\\');
  EXPECT_EQ(GetFileAttributesW(win::wide(dir + "\\windows_tests.exe").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(WindowsPlatform, ProbesAnswer) {
  WindowsPlatform p;
  EXPECT_GE(p.monitorCount(), 1);
  EXPECT_TRUE(lastInputTick().has_value());
  EXPECT_LT(idleSinceLastInput(), std::chrono::hours(24 * 50));
}

// The person's own desktop takes the input here; a desktop of the program's
// own made the thread's, and not the input one, is told apart from it, as
// the secure desktop is on Windows.
TEST(WindowsPlatform, TheInputDesktopIsOursOnlyOnTheDesktopThatTakesTheInput) {
  EXPECT_TRUE(inputDesktopIsOurs());
  bool made = false, onOther = true;
  std::thread other([&] {
    HDESK desktop = CreateDesktopW(L"GravadorTavuOutra", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop == nullptr) return;
    made = SetThreadDesktop(desktop) != FALSE;
    if (made) onOther = inputDesktopIsOurs();
    CloseDesktop(desktop);
  });
  other.join();
  if (!made) GTEST_SKIP() << "no second desktop";
  EXPECT_FALSE(onOther);
}

TEST(WindowsPlatform, ExplorerByItsFullPathWithTheFolderAsOneQuotedArgument) {
  wchar_t windows[MAX_PATH] = {};
  const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::string explorer = win::narrow(std::wstring(windows, n)) + "\\explorer.exe";
  EXPECT_NE(GetFileAttributesW(win::wide(explorer).c_str()), INVALID_FILE_ATTRIBUTES);
  const ExplorerCommand c = explorerCommand("C:\\aulas,2026");
  EXPECT_EQ(c.program, explorer);
  EXPECT_EQ(c.line, "\"" + explorer + "\" \"C:\\aulas,2026\"");
  // A relative folder means the working folder's, which Explorer's is not.
  wchar_t cwd[MAX_PATH] = {};
  const DWORD m = GetCurrentDirectoryW(MAX_PATH, cwd);
  std::string here = win::narrow(std::wstring(cwd, m));
  if (here.back() != '\\') here += '\\';
  EXPECT_EQ(explorerCommand("Gravador Tavu").line, "\"" + explorer + "\" \"" + here + "Gravador Tavu\"");
}

// Windows ends the process about 5 s after a console's close: the close is
// told to be done in 4 s, and the handler keeps the process alive 4.5 s at
// most (on the simulated clock); Ctrl+C comes without a limit or a wait.
TEST(WindowsPlatform, AClosedConsoleGivesTheCloseFourSecondsAndTheHandlerWaitsUnderFive) {
  for (const DWORD event : {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
    test::FakeClock clock{test::at(2026, 3, 3, 9, 0, 0)};
    WindowsPlatform p(clock);
    std::atomic<int> answered{0};
    std::atomic<Duration> limitSeen{Duration::zero()};
    p.onTermination([&] {
      limitSeen = p.terminationLimit();
      ++answered;
    });
    std::atomic<bool> handled{false};
    std::thread handler([&] { handled = p.consoleEvent(event); });
    EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(std::chrono::milliseconds(4500)));
    handler.join();
    EXPECT_TRUE(handled);
    p.endTerminationHandling();
    EXPECT_EQ(answered.load(), 1);
    EXPECT_EQ(limitSeen.load(), std::chrono::seconds(4));
  }
  test::FakeClock clock{test::at(2026, 3, 3, 9, 0, 0)};
  WindowsPlatform p(clock);
  std::atomic<int> answered{0};
  p.onTermination([&] { ++answered; });
  EXPECT_TRUE(p.consoleEvent(CTRL_C_EVENT));  // returns at once: no simulated time passes
  p.endTerminationHandling();
  EXPECT_EQ(answered.load(), 1);
  EXPECT_EQ(p.terminationLimit(), Duration::max());
}

// The end of the logon (WM_ENDSESSION with TRUE) runs the exit callback, which
// must be done within 4 s; a logoff that was called off runs nothing.
TEST(WindowsPlatform, TheEndOfTheLogonGivesTheExitFourSeconds) {
  WindowsPlatform p;
  std::atomic<int> exits{0};
  std::atomic<Duration> limitSeen{Duration::zero()};
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    p.quitTray();  // never leave the test hanging
  });
  Duration limitBefore{};
  p.runTray(
      [&] {
        HWND window = FindWindowW(L"GravadorTavuJanela", nullptr);
        SendMessageW(window, WM_ENDSESSION, FALSE, 0);
        limitBefore = p.terminationLimit();
        SendMessageW(window, WM_ENDSESSION, TRUE, 0);
        p.quitTray();
      },
      [&] {
        limitSeen = p.terminationLimit();
        ++exits;
      });
  done = true;
  watchdog.join();
  EXPECT_EQ(limitBefore, Duration::max());
  EXPECT_EQ(exits.load(), 1);
  EXPECT_EQ(limitSeen.load(), std::chrono::seconds(4));
}

// A request that came before the program took terminations is answered once
// it does; after the end, none is.
TEST(WindowsPlatform, TerminationBeforeTheHandlerIsAnsweredAndNoneAfterTheEnd) {
  std::atomic<int> answered{0};
  WindowsPlatform p;
  p.requestTermination();
  p.onTermination([&] { ++answered; });
  p.endTerminationHandling();
  EXPECT_EQ(answered.load(), 1);
  WindowsPlatform q;
  q.onTermination([&] { ++answered; });
  q.endTerminationHandling();
  q.requestTermination();
  EXPECT_EQ(answered.load(), 1);
}

}  // namespace
}  // namespace gt
