// Pictures of the recordings for the report: the first frame of a recording,
// scaled and encoded as JPEG by the bundled encoder.
#pragma once

#include <string>
#include <string_view>

#include "clock.h"
#include "error.h"

namespace gt {
class ProcessLauncher;
}

namespace gt::report {

class FrameGrabber {
 public:
  virtual ~FrameGrabber() = default;
  // The first frame of the recording, width pixels wide (the height keeps
  // the proportions), as the bytes of a JPEG file.
  virtual Error firstFrame(const std::string& recording, int width, std::string& jpeg) = 0;
};

// One hidden run of the encoder per picture, which writes the JPEG to its
// standard output. A run that takes longer than the limit (a damaged file,
// a stuck encoder) is killed.
class EncoderFrames final : public FrameGrabber {
 public:
  EncoderFrames(std::string encoder, ProcessLauncher& launcher, Clock& clock,
                Duration limit = std::chrono::seconds(20));
  Error firstFrame(const std::string& recording, int width, std::string& jpeg) override;

 private:
  const std::string encoder_;
  ProcessLauncher& launcher_;
  Clock& clock_;
  const Duration limit_;
};

// The width and height in a JPEG's frame header; false when the bytes are
// not a JPEG image.
bool jpegSize(std::string_view jpeg, int& width, int& height);

}  // namespace gt::report
