// The encoder's own account of its work: with -progress it prints, about
// twice a second, a block of key=value lines ("frame=1234", "out_time_us=...")
// closed by "progress=continue" (or "progress=end" at its end), in the same
// stream as its error messages. The watch over a run reads the video frames
// from it; every other line is kept for the error text.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace gt {

class tailBuffer;

// What the progress said so far, as the run's watch reads it.
struct progressReading {
  bool seen = false;       // at least one whole block arrived
  int64_t frames = 0;      // video frames written, as the last block counted them
  Duration lastBlock{};    // when the last block arrived (monotonic)
  Duration framesMoved{};  // when the frame count last grew (monotonic); the first block counts
};

class encoderProgress {
 public:
  explicit encoderProgress(Clock& clock) : clock_(clock) {}

  // A piece of the encoder's output, on its reader task: the progress lines
  // are taken, the others go on to rest whole. A line longer than 4 KiB is
  // no progress line, and is passed on in pieces.
  void take(std::string_view bytes, tailBuffer& rest);
  progressReading read() const;

 private:
  void line(std::string_view text, tailBuffer& rest);

  Clock& clock_;
  mutable std::mutex mu_;
  std::string partial_;  // the start of a line whose end has not come yet
  int64_t blockFrames_ = -1;
  progressReading reading_;
};

// True when the line is one of the encoder's progress lines.
bool isProgressLine(std::string_view line);

}  // namespace gt
