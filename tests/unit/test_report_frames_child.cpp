// The report's pictures through real children of the stand-in encoder: a
// failing run, a run that gives no picture, and one that never ends.
#include <gtest/gtest.h>

#include <chrono>

#include "recorder/child_process.h"
#include "base/clock.h"
#include "fakes.h"
#include "report/frames.h"

namespace gt::report {
namespace {

class EncoderPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"GT_FAKE_ARGS_FILE", "GT_FAKE_STDERR", "GT_FAKE_FLOOD", "GT_FAKE_EXIT", "GT_FAKE_Q",
                          "GT_FAKE_MKV", "GT_FAKE_DEVICES", "GT_FAKE_HANG"}) {
      test::setEnv(v, "");
    }
  }
  void TearDown() override { SetUp(); }
  std::vector<FrameRequest> two() { return {{"a.mkv", 320}, {"b.mkv", 960}}; }
};

TEST_F(EncoderPictures, AFailingEncoderGivesAnErrorForEachPicture) {
  test::setEnv("GT_FAKE_EXIT", "1");
  EncoderFrames frames(GT_FAKE_ENCODER, systemLauncher(), systemClock());
  const std::vector<FrameResult> results = frames.firstFrames(two());
  ASSERT_EQ(results.size(), 2u);
  for (const FrameResult& r : results) {
    EXPECT_EQ(r.error.message(), "exit status 1");
    EXPECT_TRUE(r.jpeg.empty());
  }
}

TEST_F(EncoderPictures, AnEncoderThatWritesNoPictureGivesAnError) {
  test::setEnv("GT_FAKE_STDERR", "nada de imagem");
  EncoderFrames frames(GT_FAKE_ENCODER, systemLauncher(), systemClock());
  const std::vector<FrameResult> results = frames.firstFrames({{"a.mkv", 320}});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].error.message(), "o codificador não deu uma imagem JPEG");
}

TEST_F(EncoderPictures, AStuckEncoderIsStoppedAtItsLimit) {
  test::setEnv("GT_FAKE_HANG", "1");
  EncoderFrames frames(GT_FAKE_ENCODER, systemLauncher(), systemClock(), std::chrono::seconds(1));
  const auto start = std::chrono::steady_clock::now();
  const std::vector<FrameResult> results = frames.firstFrames({{"a.mkv", 320}});
  EXPECT_EQ(results[0].error.message(), "o codificador passou do tempo e foi parado");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace gt::report
