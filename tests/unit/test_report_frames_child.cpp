// The report's pictures through real children of the stand-in encoder: a
// failing run, a run that gives no picture, one that never ends, and the
// report at close while the encoder hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "recorder/child_process.h"
#include "base/clock.h"
#include "base/files.h"
#include "fakes.h"
#include "report/daily.h"
#include "report/frames.h"

namespace gt::report {
namespace {

using test::at;
using test::FakeClock;

// The system's launcher, keeping what each run was asked for.
class Watching final : public ProcessLauncher {
 public:
  struct Run {
    std::vector<std::string> args;
    bool inJob = false;
  };
  Error start(const Command& command, const ProcessIO& io, std::unique_ptr<ChildProcess>& out) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      runs_.push_back(Run{command.args, io.inJob});
    }
    return systemLauncher().start(command, io, out);
  }
  std::vector<Run> runs() {
    std::lock_guard<std::mutex> lock(mu_);
    return runs_;
  }

 private:
  std::mutex mu_;
  std::vector<Run> runs_;
};

// Moves the simulated clock on in small steps while it lives and a task
// waits on it, so that waits pass as in real time, only faster, and a loaded
// machine's slow process start costs no simulated time.
class Ticking {
 public:
  explicit Ticking(FakeClock& clock)
      : thread_([this, &clock] {
          while (!stop_) {
            clock.advanceWhileWaiting(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~Ticking() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class EncoderPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"GT_FAKE_ARGS_FILE", "GT_FAKE_STDERR", "GT_FAKE_FLOOD", "GT_FAKE_EXIT", "GT_FAKE_Q",
                          "GT_FAKE_MKV", "GT_FAKE_DEVICES", "GT_FAKE_HANG", "GT_FAKE_JOB_FILE"}) {
      test::setEnv(v, "");
    }
  }
  void TearDown() override { SetUp(); }
  // Waits (real time, bounded) until the stand-in encoder has started n runs.
  static bool started(Watching& launcher, size_t n) {
    for (int i = 0; i < 10000 && launcher.runs().size() < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return launcher.runs().size() >= n;
  }
  std::vector<FrameRequest> two() { return {{"a.mkv", 320}, {"b.mkv", 960}}; }
};

TEST_F(EncoderPictures, AFailingEncoderGivesAnErrorForEachPicture) {
  test::setEnv("GT_FAKE_EXIT", "1");
  EncoderFrames frames(GT_FAKE_ENCODER, systemLauncher(), systemClock());
  const std::vector<FrameResult> results = frames.firstFrames(two(), {});
  ASSERT_EQ(results.size(), 2u);
  for (const FrameResult& r : results) {
    EXPECT_EQ(r.error.message(), "exit status 1");
    EXPECT_TRUE(r.jpeg.empty());
  }
}

TEST_F(EncoderPictures, AnEncoderThatWritesNoPictureGivesAnError) {
  test::setEnv("GT_FAKE_STDERR", "nada de imagem");
  EncoderFrames frames(GT_FAKE_ENCODER, systemLauncher(), systemClock());
  const std::vector<FrameResult> results = frames.firstFrames({{"a.mkv", 320}}, {});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].error.message(), "o codificador não deu uma imagem JPEG");
}

TEST_F(EncoderPictures, AStuckEncoderIsStoppedAtItsLimit) {
  test::setEnv("GT_FAKE_HANG", "1");
  EncoderFrames frames(GT_FAKE_ENCODER, systemLauncher(), systemClock(), std::chrono::seconds(1));
  const auto start = std::chrono::steady_clock::now();
  const std::vector<FrameResult> results = frames.firstFrames({{"a.mkv", 320}}, {});
  EXPECT_EQ(results[0].error.message(), "o codificador passou do tempo e foi parado");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Every run, of several recordings or of one, is in the kill-on-close job,
// and reads each input as Matroska from a local file: never a format guessed
// from the bytes (a playlist named *.mkv would open the files it names).
TEST_F(EncoderPictures, EveryRunIsInTheJobAndReadsOnlyMatroskaFromLocalFiles) {
  test::setEnv("GT_FAKE_EXIT", "1");  // the run of both fails: one run each follows
  Watching launcher;
  EncoderFrames frames(GT_FAKE_ENCODER, launcher, systemClock());
  frames.firstFrames(two(), {});
  const std::vector<Watching::Run> runs = launcher.runs();
  ASSERT_EQ(runs.size(), 3u);
  const std::vector<std::string> before = {"-protocol_whitelist", "file", "-f", "matroska", "-i"};
  const size_t inputs[] = {2, 1, 1};
  for (size_t r = 0; r < runs.size(); ++r) {
    EXPECT_TRUE(runs[r].inJob) << r;
    const std::vector<std::string>& args = runs[r].args;
    size_t seen = 0;
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i] != "-i") continue;
      ++seen;
      ASSERT_GE(i, 4u);
      EXPECT_TRUE(std::equal(before.begin(), before.end(), args.begin() + static_cast<std::ptrdiff_t>(i - 4))) << r;
    }
    EXPECT_EQ(seen, inputs[r]) << r;
  }
}

#ifdef _WIN32
// The children themselves, as Windows sees them: each run is in a job.
TEST_F(EncoderPictures, EveryRunIsInAJobOnWindows) {
  test::TempDir dir;
  test::setEnv("GT_FAKE_EXIT", "1");
  test::setEnv("GT_FAKE_JOB_FILE", dir.file("jobs"));
  EncoderFrames frames(GT_FAKE_ENCODER, systemLauncher(), systemClock());
  frames.firstFrames(two(), {});
  EXPECT_EQ(test::readAll(dir.file("jobs")), "111");
}
#endif

// A hurry stops the run going on at once, and no other is begun: the
// pictures are not made, which is no fault of the recordings.
TEST_F(EncoderPictures, AHurryStopsTheRunGoingOn) {
  test::setEnv("GT_FAKE_HANG", "1");
  FakeClock clock(at(2026, 3, 3, 18, 0));
  Watching launcher;
  EncoderFrames frames(GT_FAKE_ENCODER, launcher, clock);
  Hurry hurry;
  std::vector<FrameResult> results;
  std::thread making([&] { results = frames.firstFrames(two(), FrameStop{&hurry, Duration::max()}); });
  ASSERT_TRUE(started(launcher, 1));
  Ticking ticking(clock);
  const Duration from = clock.monotonic();
  hurry.set();
  making.join();
  EXPECT_LT(clock.monotonic() - from, std::chrono::seconds(1));
  EXPECT_EQ(launcher.runs().size(), 1u);
  ASSERT_EQ(results.size(), 2u);
  for (const FrameResult& r : results) EXPECT_TRUE(r.stopped);
}

// The report made at close, from a folder whose pictures never come (the
// encoder hangs on every recording).
class ReportAtClose : public EncoderPictures {
 protected:
  void SetUp() override {
    EncoderPictures::SetUp();
    test::useFixedZone();
    test::setEnv("GT_FAKE_HANG", "1");
    test::writeAll(dir.file("Zé 2026-03-03 atividade.txt"), "09:00:00\tnotepad\tA\n09:04:00\t(app fechado)\n");
    test::writeAll(dir.file("Zé 2026-03-03 09-00-00.mkv"), "mkv");
    test::writeAll(dir.file("Zé 2026-03-03 09-02-00.mkv"), "mkv");
    test::writeAll(page(), "antigo");
  }
  std::string page() { return dir.file("Zé 2026-03-03 relatório.html"); }

  test::TempDir dir;
  test::LogCapture log;
  FakeClock clock{at(2026, 3, 3, 18, 0)};
  test::FakePlatform platform;
  Watching launcher;
  EncoderFrames frames{GT_FAKE_ENCODER, launcher, clock};
};

// Within a 4 s limit the pictures stop when their time is up, however far
// into a run, and the page is written whole, in time.
TEST_F(ReportAtClose, EndsWithinItsLimitWhileTheEncoderHangs) {
  DailyReports reports(platform, clock, dir.path(), "Zé", &frames);
  Ticking ticking(clock);
  const Duration from = clock.monotonic();
  reports.writeTodayAtClose(std::chrono::seconds(4));
  EXPECT_LE(clock.monotonic() - from, std::chrono::seconds(4));
  const std::string text = test::readAll(page());
  EXPECT_EQ(count(text, "Miniatura não feita"), 2u) << text.substr(0, 200);
  EXPECT_FALSE(fileExists(page() + ".novo"));
  EXPECT_FALSE(log.contains("o relatório não fez a miniatura de " + dir.file("Zé 2026-03-03 09-00-00.mkv") +
                            ": o codificador passou do tempo e foi parado"));
}

// A report from the tray whose encoder hangs gives up at the close, which
// then keeps to its limit.
TEST_F(ReportAtClose, AReportFromTheTrayDoesNotHoldIt) {
  DailyReports reports(platform, clock, dir.path(), "Zé", &frames);
  reports.showToday();
  ASSERT_TRUE(started(launcher, 1));
  Ticking ticking(clock);
  const Duration from = clock.monotonic();
  reports.writeTodayAtClose(std::chrono::seconds(4));
  EXPECT_LE(clock.monotonic() - from, std::chrono::seconds(4));
  reports.waitShown();
  EXPECT_EQ(test::readAll(page()).rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_FALSE(fileExists(page() + ".novo"));
  // The program is closing: the page is not opened, nor a box shown.
  EXPECT_TRUE(platform.browsed().empty());
  EXPECT_TRUE(platform.boxes.empty());
}

// With too little time left to write a page, none is begun: the earlier one
// stays whole.
TEST_F(ReportAtClose, TooLittleTimeLeavesTheEarlierPage) {
  DailyReports reports(platform, clock, dir.path(), "Zé", &frames);
  reports.writeTodayAtClose(std::chrono::milliseconds(300));
  EXPECT_EQ(test::readAll(page()), "antigo");
  EXPECT_FALSE(fileExists(page() + ".novo"));
  EXPECT_TRUE(log.contains("sem tempo para o relatório ao fechar"));
  EXPECT_TRUE(launcher.runs().empty());
}

}  // namespace
}  // namespace gt::report
