// The job object that holds the encoder, and the Windows side of starting it.
#include "base/win/win.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "recorder/child_process.h"
#include "recorder/encoder.h"
#include "base/cmdline.h"
#include "base/env.h"
#include "base/files.h"
#include "fakes.h"
#include "base/win/job.h"
#include "recorder/child_process_windows.h"
#include "recorder/recorder.h"

namespace gt {
namespace {

std::string windowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') {
    for (char& c : path) c = c == '/' ? '\\' : c;
    path = "Z:" + path;
  }
  return path;
}

std::string fakeEncoderPath() { return windowsPath(GT_FAKE_ENCODER); }

// Wine keeps a job's limits but reports them all as zero.
bool underWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A stand-in encoder that waits for q and ignores it.
std::unique_ptr<ChildProcess> startIdleChild(bool inJob) {
  test::setEnv("GT_FAKE_Q", "ignore");
  test::setEnv("GT_FAKE_EXIT", "");
  ProcessIO io;
  io.inputPipe = true;
  io.inJob = inJob;
  std::unique_ptr<ChildProcess> child;
  const Error e = systemLauncher().start(hideWindow(Command{fakeEncoderPath(), {}, false}), io, child);
  EXPECT_FALSE(e) << e.message();
  test::setEnv("GT_FAKE_Q", "");
  return child;
}

TEST(EncoderJob, KillOnCloseIsTheOnlyLimit) {
  win::ScopedHandle job;
  ASSERT_FALSE(newKillOnCloseJob(job));
  ASSERT_TRUE(job.valid());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION got{};
  DWORD size = 0;
  ASSERT_TRUE(QueryInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &got, sizeof got, &size));
  // Closing the job ends its processes (the next test); the record itself can
  // be read back only from real Windows.
  if (underWine()) GTEST_SKIP() << "Wine reports every limit as zero";
  EXPECT_EQ(got.BasicLimitInformation.LimitFlags, static_cast<DWORD>(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE));
  EXPECT_EQ(got.ProcessMemoryLimit, 0u);
  EXPECT_EQ(got.JobMemoryLimit, 0u);
}

TEST(EncoderJob, ClosingTheJobEndsTheChildInIt) {
  std::unique_ptr<ChildProcess> child = startIdleChild(false);
  ASSERT_TRUE(child);
  win::ScopedHandle job;
  ASSERT_FALSE(newKillOnCloseJob(job));
  win::ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, child->pid()));
  ASSERT_TRUE(process.valid());
  ASSERT_TRUE(AssignProcessToJobObject(job.get(), process.get()));
  EXPECT_EQ(WaitForSingleObject(process.get(), 200), static_cast<DWORD>(WAIT_TIMEOUT));
  job.reset();
  EXPECT_EQ(WaitForSingleObject(process.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  child->wait();
}

TEST(EncoderJob, EncoderChildIsInAJobFromItsStart) {
  test::LogCapture log;
  std::unique_ptr<ChildProcess> child = startIdleChild(true);
  ASSERT_TRUE(child);
  win::ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, child->pid()));
  ASSERT_TRUE(process.valid());
  BOOL inJob = FALSE;
  ASSERT_TRUE(IsProcessInJob(process.get(), nullptr, &inJob));
  EXPECT_TRUE(inJob);
  EXPECT_TRUE(log.lines().empty());
  child->kill();
  EXPECT_EQ(child->wait(), 1);
}

// Work done while the person is away (the screen text's decoding and
// reading) starts at the machine's lowest priority, and the encoder at the
// normal one.
TEST(EncoderProcess, ALowestPriorityChildIsBornIdle) {
  for (const bool lowest : {true, false}) {
    test::setEnv("GT_FAKE_Q", "ignore");
    ProcessIO io;
    io.inputPipe = true;
    io.inJob = true;
    io.lowestPriority = lowest;
    std::unique_ptr<ChildProcess> child;
    const Error e = systemLauncher().start(hideWindow(Command{fakeEncoderPath(), {}, false}), io, child);
    test::setEnv("GT_FAKE_Q", "");
    ASSERT_FALSE(e) << e.message();
    win::ScopedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, child->pid()));
    ASSERT_TRUE(process.valid());
    EXPECT_EQ(GetPriorityClass(process.get()),
              static_cast<DWORD>(lowest ? IDLE_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS));
    child->kill();
    child->wait();
  }
}

// Whether the process has ended within the time, or was gone already.
bool endsWithin(uint32_t pid, DWORD ms) {
  win::ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
  if (!process.valid()) return true;
  if (WaitForSingleObject(process.get(), ms) == WAIT_OBJECT_0) return true;
  TerminateProcess(process.get(), 1);  // a failed test leaves nothing behind
  return false;
}

// A forced kill of the program right after the system created a child (the
// program's crash, or taskkill /F, at that moment) takes the child with it:
// a child created first and put into the job afterwards stayed behind,
// suspended, for ever.
TEST(EncoderJob, AChildEndsWithAProgramKilledJustAfterCreatingIt) {
  const std::filesystem::path pidFile = std::filesystem::temp_directory_path() / "gt-killed-launch.pid";
  std::filesystem::remove(pidFile);
  test::setEnv("GT_FAKE_HANG", "1");
  test::setEnv("GT_FAKE_EXIT", "");
  std::wstring line = win::wide(buildCommandLine({windowsPath(GT_KILLED_LAUNCH), pidFile.string(), "born",
                                                  fakeEncoderPath(), "-i", "desktop"}));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                             &pi));
  win::ScopedHandle launcher(pi.hProcess), launcherThread(pi.hThread);
  test::setEnv("GT_FAKE_HANG", "");
  ASSERT_EQ(WaitForSingleObject(launcher.get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 0;
  GetExitCodeProcess(launcher.get(), &code);
  ASSERT_EQ(code, 9u) << "the launcher was not killed at the child's creation";
  std::string pid;
  ASSERT_FALSE(readFile(pidFile.string(), pid));
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(endsWithin(static_cast<uint32_t>(std::stoul(pid)), 10000)) << "the child outlived the program";
  std::filesystem::remove(pidFile);
}

class ChildStartSeam : public ::testing::Test {
 protected:
  void TearDown() override { setChildStartSeam(childStartSeam{}); }
};

std::vector<uint32_t> createdPids;
void recordCreated(uint32_t pid) { createdPids.push_back(pid); }

// The stand-in's word on whether it ran in a job, for a child started with
// the given seam.
std::string jobSeenByChild(const childStartSeam& seam) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "gt-job-seen.txt";
  std::filesystem::remove(file);
  test::setEnv("GT_FAKE_JOB_FILE", file.string());
  test::setEnv("GT_FAKE_EXIT", "0");
  setChildStartSeam(seam);
  std::unique_ptr<ChildProcess> child;
  ProcessIO io;
  io.inputPipe = true;
  io.inJob = true;
  const Error e = systemLauncher().start(hideWindow(Command{fakeEncoderPath(), {}, false}), io, child);
  test::setEnv("GT_FAKE_JOB_FILE", "");
  test::setEnv("GT_FAKE_EXIT", "");
  EXPECT_FALSE(e) << e.message();
  if (!child) return "";
  EXPECT_EQ(child->wait(), 0);
  std::string seen;
  EXPECT_FALSE(readFile(file.string(), seen));
  std::filesystem::remove(file);
  return seen;
}

// Where a process cannot be created straight into a job (before Windows 10),
// it is created suspended and runs only once it is in the job.
TEST_F(ChildStartSeam, AChildJoinsTheJobBeforeItRunsWhereItCannotBeBornInIt) {
  test::LogCapture log;
  childStartSeam seam;
  seam.joinAfterCreation = true;
  EXPECT_EQ(jobSeenByChild(seam), "1");
  EXPECT_TRUE(log.lines().empty());
}

// A child that cannot join the job is never left suspended: it ends before
// it has run, and the child is started again outside the job, logged.
TEST_F(ChildStartSeam, AChildThatCannotJoinTheJobIsEndedAndStartedOutsideIt) {
  test::LogCapture log;
  createdPids.clear();
  childStartSeam seam;
  seam.joinAfterCreation = true;
  seam.joinFails = true;
  seam.created = recordCreated;
  EXPECT_EQ(jobSeenByChild(seam), "0");
  ASSERT_EQ(createdPids.size(), 2u);
  EXPECT_TRUE(endsWithin(createdPids[0], 0));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("processo filho fora do job object"), std::string::npos) << log.lines()[0];
}

TEST(EncoderProcess, WriteAfterTheChildEndedFailsQuietly) {
  std::unique_ptr<ChildProcess> child = startIdleChild(false);
  ASSERT_TRUE(child);
  child->kill();
  child->wait();
  EXPECT_TRUE(child->writeInput("q"));
}

// The exit is told with the whole output read before it, and also while a
// process that inherited the output (the stand-in's heir) still holds it open.
TEST(EncoderProcess, ExitIsToldAfterTheOutputEvenWhileAnotherProcessHoldsIt) {
  // What other tests may have left for the stand-in is cleared first.
  const char* const fakeVariables[] = {"GT_FAKE_FLOOD", "GT_FAKE_STDERR", "GT_FAKE_ARGS_FILE", "GT_FAKE_EXIT",
                                       "GT_FAKE_HEIR",  "GT_FAKE_Q",      "GT_FAKE_MKV",       "GT_FAKE_DEVICES",
                                       "GT_FAKE_HANG",  "GT_FAKE_CRASH",  "GT_FAKE_LIFE",      "GT_FAKE_PLAN"};
  for (const char* heir : {"", "1"}) {
    for (const char* name : fakeVariables) test::setEnv(name, "");
    test::setEnv("GT_FAKE_STDERR", "last words");
    test::setEnv("GT_FAKE_EXIT", "7");
    test::setEnv("GT_FAKE_HEIR", heir);
    test::setEnv("GT_FAKE_LIFE", "30");
    std::mutex mu;
    std::condition_variable told;
    std::string output, outputAtExit;
    std::optional<int> status;
    ProcessIO io;
    io.onOutput = [&](std::string_view bytes) {
      std::lock_guard<std::mutex> lock(mu);
      output.append(bytes);
    };
    io.onExit = [&](int s) {
      std::lock_guard<std::mutex> lock(mu);
      status = s;
      outputAtExit = output;
      told.notify_all();
    };
    std::unique_ptr<ChildProcess> child;
    const Error e = systemLauncher().start(hideWindow(Command{fakeEncoderPath(), {}, false}), io, child);
    for (const char* name : fakeVariables) test::setEnv(name, "");
    ASSERT_FALSE(e) << e.message();
    {
      std::unique_lock<std::mutex> lock(mu);
      // Well before the heir's 30 s: the exit does not wait for the end of the output.
      EXPECT_TRUE(told.wait_for(lock, std::chrono::seconds(10), [&] { return status.has_value(); })) << heir;
      EXPECT_EQ(status, std::optional<int>(7)) << heir;
      EXPECT_NE(outputAtExit.find("last words"), std::string::npos) << heir;
    }
    EXPECT_EQ(child->wait(), 7);
  }
}

// The real encoder, when GT_REAL_FFMPEG names it: a few seconds of the
// desktop, then q. GT_REAL_FFMPEG_OUT, when set, names a folder that keeps the
// recordings for a look with ffprobe.
TEST(RealFFmpeg, RecordsTheDesktopAndStopsOnQ) {
  const std::string ffmpeg = getEnv("GT_REAL_FFMPEG");
  if (ffmpeg.empty()) GTEST_SKIP() << "GT_REAL_FFMPEG names no encoder";
  test::TempDir temp;
  const std::string out = getEnv("GT_REAL_FFMPEG_OUT");
  const std::string folder = out.empty() ? temp.path() : out;
  test::FakePlatform platform;
  Settings s = defaultSettings();
  s.Folder = folder;
  Control c;
  c.turnOn();
  Recorder recorder(platform, systemClock(), ffmpeg, s, temp.file("config.json"), c, temp.file("estado.json"), "");
  FFmpegRunner runner(systemLauncher());
  RunOutcome outcome;
  std::thread run([&] { outcome = runner.runFFmpeg(recorder, recorder.encoderJob("", Duration::zero())); });
  std::this_thread::sleep_for(std::chrono::seconds(8));
  const Time newest = lastWrite(folder);
  recorder.signals().nudge();
  run.join();
  EXPECT_TRUE(outcome.stoppedOnRequest);
  EXPECT_FALSE(outcome.error) << outcome.error.message();
  EXPECT_FALSE(newest.isZero()) << "no recording after 8 s";
}

}  // namespace
}  // namespace gt
