// The encoder run with real children: our stand-in encoder started through
// this platform's launcher, natively and under Wine.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "recorder/encoder.h"
#include "encoder_fixture.h"
#include "fake_encoder_path.h"
#include "base/env.h"
#include "base/files.h"

namespace gt {
namespace {

using std::chrono::seconds;
using test::EncoderTest;

// Open file descriptors or handles of this process.
size_t openHandles() {
#ifdef _WIN32
  DWORD n = 0;
  GetProcessHandleCount(GetCurrentProcess(), &n);
  return n;
#else
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
#endif
}

size_t threads() {
#ifdef _WIN32
  return 0;  // every std::thread holds a handle, so openHandles() covers them
#else
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
#endif
}

bool eventually(const std::function<bool()>& ok) {
  for (int i = 0; i < 10000; ++i) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ok();
}

class RealEncoder : public EncoderTest {
 protected:
  void SetUp() override {
    for (const char* v : {"GT_FAKE_ARGS_FILE", "GT_FAKE_STDERR", "GT_FAKE_FLOOD", "GT_FAKE_EXIT", "GT_FAKE_Q",
                          "GT_FAKE_MKV", "GT_FAKE_DEVICES", "GT_FAKE_HANG"}) {
      test::setEnv(v, "");
    }
    makeRecorder(test::fakeEncoderPath());
  }
  FFmpegRunner runner{systemLauncher(), clock};
};

TEST_F(RealEncoder, ExitByItselfGivesTheStatusAndTheWholeErrorTail) {
  // The tail ends with the last line even after a flood: the exit is reported
  // only once the error output was read to the end.
  test::setEnv("GT_FAKE_FLOOD", "300000");
  test::setEnv("GT_FAKE_STDERR", "[gdigrab @ 01] Failed to capture image");
  test::setEnv("GT_FAKE_EXIT", "3");
  startRun(runner);
  joinRun();
  EXPECT_FALSE(outcome.stoppedOnRequest);
  const std::string& m = outcome.error.message();
  EXPECT_EQ(m.substr(0, 15), "exit status 3: ");
  EXPECT_LE(m.size(), 15u + 2000u);
  EXPECT_EQ(m.substr(m.size() - 38), "[gdigrab @ 01] Failed to capture image");
  EXPECT_FALSE(recorder->IsRecording());
}

#ifdef _WIN32
TEST_F(RealEncoder, ACrashStatusIsTheUnsignedNumberWindowsGives) {
  test::setEnv("GT_FAKE_EXIT", "3221225477");  // STATUS_ACCESS_VIOLATION
  startRun(runner);
  joinRun();
  EXPECT_EQ(outcome.error.message(), "exit status 3221225477: ");
}
#endif

TEST_F(RealEncoder, QEndsTheEncoderWhichFinishesItsRecording) {
  test::setEnv("GT_FAKE_MKV", "grow");
  startRun(runner);
  ASSERT_TRUE(recordingStarted());
  const std::string user = sanitize(currentUser());
  std::string mkv;
  ASSERT_TRUE(eventually([&] {
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".mkv") mkv = name;
    }
    return !mkv.empty();
  }));
  // The pattern was expanded by the encoder: "user YYYY-MM-DD HH-MM-SS.mkv".
  EXPECT_EQ(mkv.size(), user.size() + 24) << mkv;
  EXPECT_EQ(mkv.substr(0, user.size() + 1), user + " ");
  recorder->signals().nudge();
  joinRun();  // no simulated time passes: q alone ends it
  EXPECT_TRUE(outcome.stoppedOnRequest);
  EXPECT_FALSE(outcome.error);
  EXPECT_FALSE(recorder->IsRecording());
}

TEST_F(RealEncoder, EncoderThatIgnoresQIsKilledAfterTheGracePeriod) {
  test::setEnv("GT_FAKE_Q", "ignore");
  startRun(runner);
  ASSERT_TRUE(recordingStarted());
  recorder->signals().nudge();
  ASSERT_TRUE(clock.stepWhen(seconds(8)));
  joinRun();
  EXPECT_TRUE(outcome.stoppedOnRequest);
  EXPECT_FALSE(outcome.error);
}

TEST_F(RealEncoder, MissingProgramFailsToStart) {
  makeRecorder(dir.file("não-existe.exe"));
  const RunOutcome o = runner.runFFmpeg(*recorder, recorder->encoderJob("", Duration::zero()));
  EXPECT_FALSE(o.stoppedOnRequest);
  EXPECT_TRUE(o.error);
  EXPECT_FALSE(o.error.message().empty());
  EXPECT_FALSE(recorder->IsRecording());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RealEncoder, EveryArgumentArrivesWholeWhateverItHolds) {
  const std::string device = "Mic \"Pro\" 100% C:\\áudio (2- USB)\\ fim\\";
  test::setEnv("GT_FAKE_ARGS_FILE", dir.file("args.txt"));
  test::setEnv("GT_FAKE_EXIT", "0");
  startRun(runner, device);
  joinRun();
  EXPECT_EQ(outcome.error.message(), "<nil>: ");
  std::string want;
  for (const std::string& a : recorder->encoderJob(device, Duration::zero()).args) want += a + "\n";
  EXPECT_EQ(test::readAll(dir.file("args.txt")), want);
}

TEST_F(RealEncoder, ManyRunsLeaveNoHandleOrThreadBehind) {
  auto once = [this](const char* exitStatus) {
    test::setEnv("GT_FAKE_EXIT", exitStatus);
    finished = false;
    startRun(runner);
    if (exitStatus[0] == '\0') {
      ASSERT_TRUE(recordingStarted());
      recorder->signals().nudge();
    }
    joinRun();
  };
  once("1");  // anything made once per process is made now
  const size_t handles = openHandles(), tasks = threads();
  for (int i = 0; i < 10; ++i) {
    once("1");
    once("");
  }
  EXPECT_EQ(openHandles(), handles);
  EXPECT_EQ(threads(), tasks);
}

TEST_F(RealEncoder, MicrophoneFromTheDeviceListing) {
  EXPECT_EQ(runner.findMicrophone(test::fakeEncoderPath(), ""), "@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\wave_{1}");
  EXPECT_EQ(runner.findMicrophone(dir.file("não-existe.exe"), ""), "");
  EXPECT_TRUE(log.contains("nenhum microfone encontrado"));
}

TEST_F(RealEncoder, ListingThatHangsIsKilledAndWhatItPrintedCounts) {
  test::setEnv("GT_FAKE_DEVICES", "[dshow @ 01] \"Headset (USB)\" (audio)\n");
  test::setEnv("GT_FAKE_HANG", "1");
  test::setEnv("GT_FAKE_ARGS_FILE", dir.file("args.txt"));
  std::string found;
  std::thread lookup([&] { found = runner.findMicrophone(test::fakeEncoderPath(), ""); });
  EXPECT_TRUE(eventually([&] { return fileExists(dir.file("args.txt")); }));  // it has printed
  EXPECT_TRUE(clock.stepWhen(seconds(15)));
  lookup.join();
  EXPECT_EQ(found, "Headset (USB)");
}

}  // namespace
}  // namespace gt
