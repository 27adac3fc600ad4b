// The seam between the supervision loop and the encoder: one encoder run and
// the microphone lookup. encoder.cpp holds the real one; tests fake it.
#pragma once

#include <string>

#include "base/clock.h"
#include "base/error.h"

namespace gt {

class Recorder;

// The error of a run whose output stopped growing; recognised by identity.
inline const ErrorTag errStalled{"travado"};

struct RunOutcome {
  bool stoppedOnRequest = false;
  Error error;
};

class EncoderRunner {
 public:
  virtual ~EncoderRunner() = default;
  // One life of the encoder child, watched until it exits, is stopped on
  // request (a nudge, quit, the microphone retry delay, the idle limit) or
  // stalls. micRetry zero means no retry timer.
  virtual RunOutcome runFFmpeg(Recorder& recorder, const std::string& device, Duration micRetry) = 0;
  // The first DirectShow audio device (its alternative name when listed), or
  // the empty text.
  virtual std::string findMicrophone(const std::string& ffmpeg) = 0;
};

}  // namespace gt
