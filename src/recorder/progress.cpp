#include "recorder/progress.h"

#include <array>
#include <charconv>

#include "recorder/encoder.h"

namespace gt {

namespace {

constexpr size_t kLongestLine = 4096;

// The keys the encoder writes in a progress block (FFmpeg 4 to 7), and the
// prefix of its per-stream quality keys ("stream_0_0_q").
constexpr std::array<std::string_view, 13> kKeys = {
    "frame", "fps", "bitrate", "total_size", "out_time_us", "out_time_ms", "out_time",
    "dup_frames", "drop_frames", "speed", "progress", "stream_", "frame_rate"};

}  // namespace

bool isProgressLine(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  const std::string_view key = line.substr(0, eq);
  for (char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  for (std::string_view k : kKeys) {
    if (k.back() == '_' ? key.starts_with(k) : key == k) return true;
  }
  return false;
}

void encoderProgress::take(std::string_view bytes, tailBuffer& rest) {
  std::lock_guard<std::mutex> lock(mu_);
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      partial_.append(bytes);
      if (partial_.size() > kLongestLine) {
        rest.Write(partial_);
        partial_.clear();
      }
      return;
    }
    std::string_view piece = bytes.substr(0, lf);
    bytes.remove_prefix(lf + 1);
    if (!partial_.empty()) {
      partial_.append(piece);
      const std::string whole = std::move(partial_);
      partial_.clear();
      line(whole, rest);
    } else {
      line(piece, rest);
    }
  }
}

void encoderProgress::line(std::string_view text, tailBuffer& rest) {
  std::string_view trimmed = text;
  if (!trimmed.empty() && trimmed.back() == '\r') trimmed.remove_suffix(1);
  if (!isProgressLine(trimmed)) {
    rest.Write(text);
    rest.Write("\n");
    return;
  }
  const size_t eq = trimmed.find('=');
  const std::string_view key = trimmed.substr(0, eq), value = trimmed.substr(eq + 1);
  if (key == "frame") {
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec == std::errc() && end == value.data() + value.size() && n >= 0) blockFrames_ = n;
  } else if (key == "progress") {
    const Duration now = clock_.monotonic();
    if (blockFrames_ >= 0) {
      if (!reading_.seen || blockFrames_ > reading_.frames) reading_.framesMoved = now;
      reading_.frames = blockFrames_;
    } else if (!reading_.seen) {
      reading_.framesMoved = now;
    }
    reading_.seen = true;
    reading_.lastBlock = now;
    blockFrames_ = -1;
  }
}

progressReading encoderProgress::read() const {
  std::lock_guard<std::mutex> lock(mu_);
  return reading_;
}

}  // namespace gt
