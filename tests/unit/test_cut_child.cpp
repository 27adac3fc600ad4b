// The cut with real children: the machine's encoder cuts a real recording
// (natively; under Wine the end-to-end tests cut with the bundled one), and
// the stand-in encoder fails, hangs or writes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/files.h"
#include "fake_encoder_path.h"
#include "fakes.h"
#include "recorder/cut.h"

namespace gt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

#ifndef _WIN32
std::string run(const std::string& command) { return test::commandOutput(command); }
#endif

class Cut : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"GT_FAKE_ARGS_FILE", "GT_FAKE_STDERR", "GT_FAKE_FLOOD", "GT_FAKE_EXIT", "GT_FAKE_Q",
                          "GT_FAKE_MKV", "GT_FAKE_DEVICES", "GT_FAKE_HANG"}) {
      test::setEnv(v, "");
    }
    file = dir.file("ana 2026-03-04 10-00-00.mkv");
    test::writeAll(file, "the recording as it was");
  }
  void TearDown() override { SetUp(); }
  test::TempDir dir;
  std::string file;
};

#ifndef _WIN32
// A recording made as the program makes them (H.264 without B-frames, 2
// frames per second, Matroska), with an Opus track beside it.
TEST_F(Cut, TheMachinesEncoderKeepsTheFramesBeforeTheLengthAndDropsTheRest) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg on PATH";
  const std::string made =
      run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=2 -f lavfi -i sine "
          "-t 10 -c:v libx264 -tune zerolatency -pix_fmt yuv420p -c:a libopus -b:a 24k '" +
          file + "' 2>&1");
  ASSERT_EQ(made, "");
  const uint64_t before = fileSize(file).value_or(0);

  ASSERT_FALSE(cutRecording(systemLauncher(), systemClock(), "/usr/bin/ffmpeg", file, milliseconds(4200)));
  EXPECT_FALSE(fileExists(file + kCutSuffix));
  EXPECT_LT(fileSize(file).value_or(0), before);
  // Frames at 0, 0.5 ... 4.0 s stay: nine, each decoding without an error.
  const std::string pts =
      run("ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 '" + file + "'");
  int frames = 0;
  double last = -1;
  for (size_t at = 0; at < pts.size();) {
    const size_t lf = pts.find('\n', at);
    const std::string line = pts.substr(at, lf - at);  // the tool adds empty lines and commas
    if (!line.empty() && line != ",") {
      last = std::atof(line.c_str());
      ++frames;
    }
    at = lf == std::string::npos ? pts.size() : lf + 1;
  }
  EXPECT_EQ(frames, 9);
  EXPECT_LT(last, 4.2);
  EXPECT_EQ(run("ffmpeg -hide_banner -v error -i '" + file + "' -f null - 2>&1"), "");
  const std::string audio =
      run("ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 '" + file + "'");
  EXPECT_EQ(audio, "opus\n");
}
#endif

TEST_F(Cut, AFailedCopyLeavesTheFileAsItWas) {
  test::setEnv("GT_FAKE_STDERR", "Invalid data found when processing input");
  test::setEnv("GT_FAKE_EXIT", "1");
  const Error e = cutRecording(systemLauncher(), systemClock(), test::fakeEncoderPath(), file, seconds(3));
  EXPECT_EQ(e.message(), "exit status 1: Invalid data found when processing input");
  EXPECT_EQ(test::readAll(file), "the recording as it was");
  EXPECT_FALSE(fileExists(file + kCutSuffix));
}

TEST_F(Cut, AnEmptyCopyLeavesTheFileAsItWas) {
  test::writeAll(file + kCutSuffix, "left by a cut that was ended");
  const Error e = cutRecording(systemLauncher(), systemClock(), test::fakeEncoderPath(), file, seconds(3));
  EXPECT_EQ(e.message(), "a cópia saiu vazia");
  EXPECT_EQ(test::readAll(file), "the recording as it was");
  EXPECT_FALSE(fileExists(file + kCutSuffix));
}

TEST_F(Cut, AWholeCopyReplacesTheFile) {
  test::setEnv("GT_FAKE_MKV", "once");
  ASSERT_FALSE(cutRecording(systemLauncher(), systemClock(), test::fakeEncoderPath(), file, seconds(3)));
  EXPECT_NE(test::readAll(file), "the recording as it was");
  EXPECT_FALSE(fileExists(file + kCutSuffix));
}

TEST_F(Cut, AHangingCopyIsEndedAtTheLimit) {
  test::setEnv("GT_FAKE_HANG", "1");
  test::setEnv("GT_FAKE_MKV", "grow");
  const auto start = std::chrono::steady_clock::now();
  const Error e = cutRecording(systemLauncher(), systemClock(), test::fakeEncoderPath(), file, seconds(3), seconds(1));
  EXPECT_EQ(e.message(), "o codificador passou de 1s e foi parado");
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(30));
  EXPECT_EQ(test::readAll(file), "the recording as it was");
  EXPECT_FALSE(fileExists(file + kCutSuffix));
}

TEST_F(Cut, KeepingNothingRemovesTheFile) {
  ASSERT_FALSE(cutRecording(systemLauncher(), systemClock(), test::fakeEncoderPath(), file, Duration::zero()));
  EXPECT_FALSE(fileExists(file));
}

}  // namespace
}  // namespace gt
