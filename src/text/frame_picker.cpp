#include "text/frame_picker.h"

#include <algorithm>
#include <cstdlib>

namespace gt::text {

namespace {

constexpr int kBlock = 8;
// A block whose mean moved by more than this changed (the encoder's noise
// stays below it).
constexpr int kCellChange = 6;
// Frames with at most this many changed blocks are nearly the same: a caret
// that blinks, a clock that ticks.
constexpr int kNearlySame = 3;
// A picture has settled when it changed in no more blocks than this since
// the frame before.
constexpr int kSettled = 3;

}  // namespace

Thumbnail thumbnailOf(const GrayImage& f) {
  Thumbnail t;
  t.width = (f.width + kBlock - 1) / kBlock;
  t.height = (f.height + kBlock - 1) / kBlock;
  std::vector<uint32_t> sum(static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
  std::vector<uint32_t> count(sum.size());
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* row = &f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width)];
    const size_t base = static_cast<size_t>(y / kBlock) * static_cast<size_t>(t.width);
    for (int x = 0; x < f.width; ++x) {
      sum[base + static_cast<size_t>(x / kBlock)] += row[x];
      ++count[base + static_cast<size_t>(x / kBlock)];
    }
  }
  t.cells.resize(sum.size());
  for (size_t i = 0; i < sum.size(); ++i) t.cells[i] = static_cast<uint8_t>(sum[i] / count[i]);
  return t;
}

int changedCells(const Thumbnail& a, const Thumbnail& b) {
  if (a.width != b.width || a.height != b.height) return static_cast<int>(std::max(a.cells.size(), b.cells.size()));
  int changed = 0;
  for (size_t i = 0; i < a.cells.size(); ++i) {
    if (std::abs(static_cast<int>(a.cells[i]) - static_cast<int>(b.cells[i])) > kCellChange) ++changed;
  }
  return changed;
}

bool FramePicker::pick(int second, const GrayImage& frame) {
  Thumbnail now = thumbnailOf(frame);
  while (nextChange_ < changes_.size() && changes_[nextChange_] <= second) {
    changePending_ = true;
    ++nextChange_;
  }
  if (lastSecond_ && second > *lastSecond_) {
    credit_ = std::min(kBudgetSeconds * kBudgetBurst, credit_ + (second - *lastSecond_));
  }
  lastSecond_ = second;
  const bool settled = previous_ && changedCells(*previous_, now) <= kSettled;
  bool want = false;
  if (changePending_) {
    // After a change of window, the first frame that stays as it was.
    want = settled;
  } else {
    want = second - lastReadAt_ >= kReadEvery;
  }
  if (want && lastRead_ && changedCells(*lastRead_, now) <= kNearlySame) {
    // Nothing new since the last frame read.
    want = false;
    if (changePending_ && settled) changePending_ = false;
  }
  if (want && credit_ < kBudgetSeconds) want = false;  // a change of window stays pending
  if (want) {
    credit_ -= kBudgetSeconds;
    lastRead_ = now;
    lastReadAt_ = second;
    changePending_ = false;
  }
  previous_ = std::move(now);
  return want;
}

}  // namespace gt::text
