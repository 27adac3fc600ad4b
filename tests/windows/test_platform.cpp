#include "win_windows.h"  // windows.h comes before shellapi.h

#include <shellapi.h>

#include <gtest/gtest.h>


#include "cmdline.h"
#include "platform_windows.h"
#include "probes.h"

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
  EXPECT_LT(idleDuration(), std::chrono::hours(24 * 50));
}

TEST(WindowsPlatform, TerminationWaitCanBeCancelled) {
  WindowsPlatform p;
  p.cancelTerminationWait();
  EXPECT_FALSE(p.waitForTermination());
  WindowsPlatform q;
  q.requestTermination();
  EXPECT_TRUE(q.waitForTermination());
}

}  // namespace
}  // namespace gt
