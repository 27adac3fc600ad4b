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
#include "base/env.h"
#include "base/files.h"
#include "fakes.h"
#include "base/win/job.h"
#include "recorder/recorder.h"

namespace gt {
namespace {

std::string fakeEncoderPath() {
  std::string path = GT_FAKE_ENCODER;
  if (!path.empty() && path[0] == '/') {
    for (char& c : path) c = c == '/' ? '\\' : c;
    path = "Z:" + path;
  }
  return path;
}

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
