// A moment's copy with real children: the machine's encoder copies a real
// recording from a second on (natively; under Wine the end-to-end test
// copies with the bundled one), and the stand-in encoder fails or writes
// nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/files.h"
#include "fake_encoder_path.h"
#include "fakes.h"
#include "recorder/moment.h"

namespace gt {
namespace {

std::string run(const std::string& command) { return test::commandOutput(command); }

// The checksum of the first frame a player shows, decoded (framemd5's last
// field), with the container's edit list applied.
std::string firstFrame(const std::string& input, const std::string& before = "") {
  const std::string out = run("ffmpeg -hide_banner -v error " + before + " -i '" + input +
                              "' -map 0:v -frames:v 1 -f framemd5 - 2>&1");
  const size_t comma = out.rfind(", ");
  return comma == std::string::npos ? out : out.substr(comma + 2, 32);
}

class MomentCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"GT_FAKE_ARGS_FILE", "GT_FAKE_STDERR", "GT_FAKE_EXIT", "GT_FAKE_MKV", "GT_FAKE_HANG"}) {
      test::setEnv(v, "");
    }
    file = dir.file("ana 2026-03-04 10-00-00.mkv");
    copy = dir.file("ana 2026-03-04 10-00-00 aos 01-40.mp4");
  }
  void TearDown() override { SetUp(); }
  test::TempDir dir;
  std::string file, copy;
};

// A recording made as the program makes them (H.264 without B-frames, a
// keyframe at least every minute, Matroska), with an Opus track beside it:
// the copy starts at the keyframe before second 100 (at 60 s), and its
// first shown frame is the recording's at second 100.
TEST_F(MomentCopy, TheFirstFrameShownIsTheRecordingsAtTheSecond) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg on PATH";
  const std::string made =
      run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=5 -f lavfi -i sine -t 130 "
          "-c:v libx264 -preset veryfast -tune zerolatency -force_key_frames 'expr:gte(t,n_forced*60)' "
          "-pix_fmt yuv420p -c:a libopus -b:a 24k -f matroska '" + file + "' 2>&1");
  ASSERT_EQ(made, "");
  ASSERT_FALSE(copyMoment(systemLauncher(), systemClock(), "/usr/bin/ffmpeg", file, 100, copy));
  EXPECT_FALSE(fileExists(copy + kMomentPartSuffix));
  const std::string atSecond = firstFrame(file, "-ss 100");
  ASSERT_EQ(atSecond.size(), 32u) << atSecond;
  EXPECT_EQ(firstFrame(copy), atSecond);
  EXPECT_NE(firstFrame(copy, "-ignore_editlist 1"), atSecond);  // the keyframe before is in it
  // The rest of the recording, sound included.
  const std::string streams =
      run("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + copy + "'");
  EXPECT_EQ(streams, "h264\nopus\n");
  const double length = std::atof(run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + copy + "'").c_str());
  EXPECT_NEAR(length, 30, 0.5);
}

TEST_F(MomentCopy, AFailingOrSilentEncoderLeavesNothing) {
  test::writeAll(file, "mkv");
  test::setEnv("GT_FAKE_EXIT", "1");
  test::setEnv("GT_FAKE_STDERR", "Invalid data found when processing input");
  const Error failed = copyMoment(systemLauncher(), systemClock(), GT_FAKE_ENCODER, file, 5, copy);
  ASSERT_TRUE(failed);
  EXPECT_NE(failed.message().find("Invalid data found"), std::string::npos) << failed.message();
  test::setEnv("GT_FAKE_EXIT", "0");
  test::setEnv("GT_FAKE_STDERR", "");
  const Error empty = copyMoment(systemLauncher(), systemClock(), GT_FAKE_ENCODER, file, 5, copy);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.message(), "a cópia saiu vazia");
  EXPECT_FALSE(fileExists(copy));
  EXPECT_FALSE(fileExists(copy + kMomentPartSuffix));
  EXPECT_EQ(test::readAll(file), "mkv");
}

}  // namespace
}  // namespace gt
