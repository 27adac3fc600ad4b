// Pictures of the recordings for the report: the first frame of a recording,
// scaled and encoded as JPEG by the bundled encoder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace gt {
class ProcessLauncher;
}

namespace gt::report {

struct FrameRequest {
  std::string recording;
  int width = 320;  // the height keeps the proportions
};

struct FrameResult {
  std::string jpeg;  // the bytes of a JPEG file
  Error error;
};

class FrameGrabber {
 public:
  virtual ~FrameGrabber() = default;
  // The first frame of each recording, one result per request.
  virtual std::vector<FrameResult> firstFrames(const std::vector<FrameRequest>& requests) = 0;
  // How many requests one call takes at best; the caller checks its time
  // between calls.
  virtual size_t batchSize() const { return 1; }
};

// The encoder makes the pictures. Starting it costs more than a picture
// (under Wine most of a second), so one run takes several recordings, each
// picture written to a file of its own in the temporary folder. A run that
// fails (one unreadable recording stops the whole run) is followed by one
// run per recording, which write their picture to standard output. A run
// that takes longer than its limit (a damaged file, a stuck encoder) is
// killed.
class EncoderFrames final : public FrameGrabber {
 public:
  EncoderFrames(std::string encoder, ProcessLauncher& launcher, Clock& clock,
                Duration limit = std::chrono::seconds(20));
  std::vector<FrameResult> firstFrames(const std::vector<FrameRequest>& requests) override;
  size_t batchSize() const override { return 8; }

 private:
  // Runs the encoder with args; its exit status or an error.
  Error run(const std::vector<std::string>& args, Duration limit, std::string* output);
  FrameResult one(const FrameRequest& request);

  const std::string encoder_;
  ProcessLauncher& launcher_;
  Clock& clock_;
  const Duration limit_;
};

// The width and height in a JPEG's frame header; false when the bytes are
// not a JPEG image.
bool jpegSize(std::string_view jpeg, int& width, int& height);

}  // namespace gt::report
