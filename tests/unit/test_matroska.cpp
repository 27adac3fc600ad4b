// The length of a recording's content, from its Matroska bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "fakes.h"
#include "recorder/matroska.h"

namespace gt {
namespace {

using std::chrono::milliseconds;
using test::matroskaBytes;
using test::TempDir;

std::optional<Duration> lengthOf(const std::string& bytes) {
  TempDir dir;
  test::writeAll(dir.file("ana 2026-03-03 09-00-00.mkv"), bytes);
  return recordingLength(dir.file("ana 2026-03-03 09-00-00.mkv"));
}

TEST(RecordingLength, FromTheDurationOrTheLastBlock) {
  const std::vector<test::MatroskaCluster> clusters = {{0, {0, 200, 400}}, {600, {0, 200}}};
  const std::string unfinished = matroskaBytes(std::nullopt, clusters, false);
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<Duration> length;
  } cases[] = {
      {"a finished file's duration", matroskaBytes(600000.5, clusters), Duration(600000500000)},
      {"the duration wins over the blocks", matroskaBytes(1000.0, clusters), milliseconds(1000)},
      {"an unfinished file: its last block", unfinished, milliseconds(800)},
      {"finished without a duration", matroskaBytes(std::nullopt, clusters), milliseconds(800)},
      {"cut short in its last block", unfinished.substr(0, unfinished.size() - 90), milliseconds(800)},
      {"cut short before its last cluster's blocks", unfinished.substr(0, unfinished.size() - 230), milliseconds(400)},
      {"a block before its cluster's timestamp", matroskaBytes(std::nullopt, {{600, {-100, -200}}}), milliseconds(500)},
      {"no block at all", matroskaBytes(std::nullopt, {}, false), std::nullopt},
      {"the header only", unfinished.substr(0, 40), std::nullopt},
      {"no Matroska file", "frames of 09:00:00", std::nullopt},
      {"empty", "", std::nullopt},
      {"a zero duration", matroskaBytes(0.0, {}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lengthOf(c.bytes), c.length) << c.what;
}

// Whatever the bytes, an answer: every prefix and a damaged byte anywhere.
TEST(RecordingLength, DamagedBytesGiveAnAnswer) {
  const std::string bytes = matroskaBytes(std::nullopt, {{0, {0, 200}}, {400, {0, 200}}}, false);
  for (size_t n = 0; n < bytes.size(); n += 7) (void)lengthOf(bytes.substr(0, n));
  for (size_t at = 0; at < bytes.size(); at += 5) {
    for (const char c : {'\x00', '\xFF', '\x01', '\x40'}) {
      std::string damaged = bytes;
      damaged[at] = c;
      const std::optional<Duration> length = lengthOf(damaged);
      if (length) {
        EXPECT_GE(length->count(), 0) << at;
      }
    }
  }
}

}  // namespace
}  // namespace gt
