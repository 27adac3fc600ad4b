// The seam between the supervision loop and the encoder: one encoder run and
// the microphone lookup. encoder.cpp holds the real one; tests fake it.
#pragma once

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "recorder/capture.h"
#include "recorder/device_listing.h"

namespace gt {

class RecorderSignals;

// One encoder run, as values: what to start and what it writes.
struct EncoderJob {
  std::string program;            // the encoder's path
  std::vector<std::string> args;  // its arguments (ffmpegArgs)
  std::string folder;             // the recordings folder the arguments write into
  std::string user;               // the user's name as the files' names begin with it
  std::string device;             // the microphone, empty without one
  Duration micRetry{};            // when to stop and look for the microphone again; zero: never
};

// What a run asks of the supervision loop while it watches the child: the
// loop's wake-ups and clock, the person's idleness, and the recording flag
// the journals read. Called on the loop's task only.
class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual RecorderSignals& signals() = 0;
  virtual Clock& clock() = 0;
  // Zero: the run never stops for idleness.
  virtual Duration idleLimit() = 0;
  virtual Duration idleTime() = 0;
  virtual void setRecording(bool on) = 0;
};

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
  // stalls.
  virtual RunOutcome runFFmpeg(RunHost& host, const EncoderJob& job) = 0;
  // The video input of the next run, chosen before each (CaptureChooser);
  // gdigrab unless the runner knows better.
  virtual VideoCapture videoCapture(const std::string& ffmpeg, int64_t framesPerSecond) {
    (void)ffmpeg;
    return VideoCapture{gdigrabInput(framesPerSecond), ""};
  }
  // The DirectShow audio device to record from, as the encoder takes it (its
  // alternative name when listed): the one named wanted when it is there,
  // else the first (chooseMicrophone); the empty text with none.
  virtual std::string findMicrophone(const std::string& ffmpeg, const std::string& wanted) = 0;
  // Every microphone the encoder lists, for the person to choose from.
  virtual std::vector<audioDevice> listMicrophones(const std::string& ffmpeg) = 0;
  // Keeps the first `keep` of a finished recording (cutRecording in cut.h).
  virtual Error cutRecording(const std::string& ffmpeg, const std::string& file, Duration keep) = 0;
};

}  // namespace gt
