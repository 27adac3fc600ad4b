// Which of a recording's frames are read. The decoder hands over one frame a
// second; a frame is read once the picture has settled after a change of
// window (the activity journal's lines), and otherwise at most one every
// kReadEvery while the screen changes; a frame nearly the same as the last
// one read is skipped, so a still screen costs nothing but its decoding.
// Whatever the screen does, the reads keep to a budget: one frame for every
// kBudgetSeconds of recording on average, at most kBudgetBurst at once, so
// an hour of recording costs the reader at most some 180 frames (with a
// frame's reading at about 0.35 s of CPU and the decoding at some 22 s an
// hour, under the 90 s an hour aimed at). A change of window that finds the
// budget spent is read once it has come back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "text/gray_image.h"

namespace gt::text {

inline constexpr int kReadEvery = 5;  // seconds
inline constexpr int kBudgetSeconds = 22;
inline constexpr int kBudgetBurst = 4;

// A small picture of a frame (the mean of each 8 × 8 block), to compare
// frames cheaply.
struct Thumbnail {
  int width = 0, height = 0;
  std::vector<uint8_t> cells;
};
Thumbnail thumbnailOf(const GrayImage& frame);
// The blocks that differ by more than a little; every block when the sizes
// differ.
int changedCells(const Thumbnail& a, const Thumbnail& b);

class FramePicker {
 public:
  // The seconds of the day (ascending) at which the window changed.
  explicit FramePicker(std::vector<int> windowChanges) : changes_(std::move(windowChanges)) {}
  // The frame shown at second (of the day; one call per frame, in order):
  // true when it should be read. A frame said to be read counts as read.
  bool pick(int second, const GrayImage& frame);

 private:
  std::vector<int> changes_;
  size_t nextChange_ = 0;
  bool changePending_ = true;  // the first settled frame of a recording is read
  std::optional<Thumbnail> previous_, lastRead_;
  int lastReadAt_ = -1000000;
  // Seconds of recording not yet spent on reads, up to the burst's; a read
  // spends kBudgetSeconds.
  int credit_ = kBudgetSeconds * kBudgetBurst;
  std::optional<int> lastSecond_;
};

}  // namespace gt::text
