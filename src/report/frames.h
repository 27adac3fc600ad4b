// Pictures of the recordings for the report: the first frame of a recording,
// scaled and encoded as JPEG by the bundled encoder.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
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
  // Not made because the time for pictures ran out (not a fault of the
  // recording): the page shows it as not made yet.
  bool stopped = false;
};

// The hurry of a close, shared by the reports being made: once it is set no
// picture is begun, an encoder run going on is stopped at once, and a page
// not begun by its writing time is not written at all (the process is about
// to end, and a page cut off in the middle would stay as a temporary file).
class Hurry {
 public:
  // Pages may still be begun until writeBy, on the monotonic clock; a later
  // set keeps the earlier time.
  void set(Duration writeBy = Duration::max());
  bool isSet() const { return set_.load(); }
  Duration writeBy() const { return writeBy_.load(); }
  // Waits on the clock for up to d, until ready() or the hurry; returns
  // ready(). ready() is read under the hurry's lock: what it reads is
  // changed through change(), which wakes the wait.
  bool waitFor(Clock& clock, Duration d, const std::function<bool()>& ready);
  void change(const std::function<void()>& what);

 private:
  std::atomic<bool> set_{false};
  std::atomic<Duration> writeBy_{Duration::max()};
  std::mutex mu_;
  std::condition_variable cv_;
};

// When the pictures must stop: at the deadline (on the grabber's monotonic
// clock) or as soon as the hurry is set.
struct FrameStop {
  Hurry* hurry = nullptr;
  Duration deadline = Duration::max();
};

class FrameGrabber {
 public:
  virtual ~FrameGrabber() = default;
  // The first frame of each recording, one result per request; those not
  // made when the stop came are marked stopped.
  virtual std::vector<FrameResult> firstFrames(const std::vector<FrameRequest>& requests, const FrameStop& stop) = 0;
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
// killed, and so is one going on when the stop comes. Each input is read as
// Matroska from a local file only: the encoder would otherwise guess the
// format from the bytes, and a playlist named *.mkv would make it open the
// files it names. The runs are in the program's kill-on-close job, so that
// none outlives the program.
class EncoderFrames final : public FrameGrabber {
 public:
  EncoderFrames(std::string encoder, ProcessLauncher& launcher, Clock& clock,
                Duration limit = std::chrono::seconds(20));
  std::vector<FrameResult> firstFrames(const std::vector<FrameRequest>& requests, const FrameStop& stop) override;
  size_t batchSize() const override { return 8; }

 private:
  // Runs the encoder with args; its exit status or an error. stopped tells
  // that the stop came first.
  Error run(const std::vector<std::string>& args, Duration limit, const FrameStop& stop, std::string* output,
            bool& stopped);
  FrameResult one(const FrameRequest& request, const FrameStop& stop);
  bool stopNow(const FrameStop& stop);

  const std::string encoder_;
  ProcessLauncher& launcher_;
  Clock& clock_;
  const Duration limit_;
};

// The width and height in a JPEG's frame header; false when the bytes are
// not a JPEG image.
bool jpegSize(std::string_view jpeg, int& width, int& height);

}  // namespace gt::report
