// The private-window watch's look at another program's windows, through the
// real Win32 calls: a long title and a long program path are read whole.
#include "base/win/win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "fakes.h"
#include "recorder/privacy.h"
#include "recorder/window_list.h"

namespace gt {
namespace {

std::string toolPath() {
  std::string path = GT_PRIVATE_WINDOW;
  if (!path.empty() && path[0] == '/') {
    for (char& c : path) c = c == '/' ? '\\' : c;
    path = "Z:" + path;
  }
  return path;
}

// Takes every window, its program's path and its title asked for.
class EveryWindow final : public WindowMatch {
 public:
  bool worthALook(std::string_view) override { return true; }
  bool titleCounts(std::string_view) override { return true; }
  bool matches(std::string_view, std::string_view) override { return true; }
};

// The test tool's window, shown by a process of its own, closed at the end.
class OtherProgramsWindow {
 public:
  OtherProgramsWindow(const std::wstring& exe, const std::wstring& title, const std::string& record) {
    std::wstring line = L"\"" + exe + L"\" \"" + win::wide(record) + L"\" \"" + title + L"\" shown 60";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_) != 0;
  }
  ~OtherProgramsWindow() {
    if (!started_) return;
    TerminateProcess(pi_.hProcess, 0);
    WaitForSingleObject(pi_.hProcess, 10000);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool started() const { return started_; }

 private:
  bool started_ = false;
  PROCESS_INFORMATION pi_{};
};

TEST(WindowsWindowList, ALongTitleAndALongProgramPathAreReadWhole) {
  test::TempDir dir;
  // The tool copied to a folder with a long path (Wine starts no program
  // whose path passes MAX_PATH).
  std::wstring folder = win::wide(dir.path());
  while (folder.size() < 180) folder += L"\\pasta com um nome comprido";
  std::filesystem::create_directories(std::filesystem::path(folder));
  const std::wstring exe = folder + L"\\gt-private-window.exe";
  ASSERT_TRUE(CopyFileW(win::wide(toolPath()).c_str(), exe.c_str(), FALSE)) << GetLastError();

  // 620 characters, the rule's text at the end, as a browser puts its mark.
  const std::wstring mark = L" Cofre do Zé";
  std::wstring title;
  while (title.size() < 620) title += L"Extrato de dezembro — ";
  title = title.substr(0, 620 - mark.size()) + mark;
  const std::string record = dir.file("janela.txt");
  OtherProgramsWindow shown(exe, title, record);
  ASSERT_TRUE(shown.started()) << GetLastError();
  for (int i = 0; i < 600 && test::readAll(record).find("mostrada") == std::string::npos; ++i) Sleep(50);
  ASSERT_NE(test::readAll(record).find("mostrada"), std::string::npos) << "the window was not shown";

  EveryWindow every;
  std::vector<SeenWindow> windows;
  systemWindows().candidates(every, true, windows);
  const std::string wanted = win::narrow(title);
  const SeenWindow* found = nullptr;
  for (const SeenWindow& w : windows) {
    if (w.title == wanted) found = &w;
  }
  ASSERT_NE(found, nullptr) << "no window with the whole title among " << windows.size();
  EXPECT_EQ(found->program.size(), win::narrow(exe).size()) << found->program;
  EXPECT_EQ(fileNameOf(found->program), "gt-private-window.exe");
  // And with a rule for the end of that title, the window is private.
  Settings s = defaultSettings();
  s.PrivateTitles = {"COFRE DO ZÉ"};
  test::FakeClock clock(test::at(2026, 3, 4, 10, 0, 0));
  PrivacyWatch watch(systemWindows(), clock);
  EXPECT_TRUE(watch.check(privacyRules(s)));
}

}  // namespace
}  // namespace gt
