// How the encoder sees the screen: through Desktop Duplication (FFmpeg's
// ddagrab, one per monitor, laid out as the virtual screen is) where Windows
// offers it, else through GDI (gdigrab), and the choice between them.
//
// Desktop Duplication hands over only the frames Windows composed, draws the
// pointer without the flicker gdigrab's pointer has on Windows 10 and 11, and
// reads every monitor at its own scale; gdigrab copies the whole screen with
// GDI every frame, still or not. Duplication can fail to start (Windows 7, a
// remote session without it, a graphics driver that refuses it, Wine) or give
// frames of another size than the virtual screen (a monitor on a second
// graphics adapter, which one duplication does not reach): then gdigrab
// records, for the rest of the logon session.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gt {

// A rectangle of the virtual screen, in physical pixels.
struct CaptureRect {
  int64_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const CaptureRect&) const = default;
};

// The virtual screen and, in Desktop Duplication's order (the outputs of the
// default graphics adapter, as ddagrab's output_idx counts them), the place
// of each monitor on it.
struct ScreenLayout {
  CaptureRect virtualScreen;
  std::vector<CaptureRect> outputs;
  bool operator==(const ScreenLayout&) const = default;
};

// What the choice asks of the system. The Windows one is in
// capture_system_windows.cpp; elsewhere duplication is never offered.
class CaptureSystem {
 public:
  virtual ~CaptureSystem() = default;
  // Windows 8 or later, where Desktop Duplication exists.
  virtual bool offersDuplication() = 0;
  // The layout now; nullopt when the monitors cannot be enumerated.
  virtual std::optional<ScreenLayout> layout() = 0;
  // The virtual screen now, every monitor's together; nullopt when unknown.
  virtual std::optional<CaptureRect> virtualScreen() = 0;
  // A failed duplication is remembered until the person logs off, across
  // restarts of the program: another try would fail the same way, and a
  // failed start costs a second of the recording each time.
  virtual bool fellBackThisSession() = 0;
  virtual void rememberFallback() = 0;
};

// The system's own, alive until the process ends.
CaptureSystem& systemCapture();

// The video input arguments: gdigrab over the whole virtual screen, the
// pointer drawn. With the virtual screen given, gdigrab is told it: on its
// own it scales the screen's size by the ratio of the primary monitor's
// size to the desktop's, which under Wine with two monitors makes frames of
// 3380x720 for a virtual screen of 2080x720, black where there is no screen.
std::vector<std::string> gdigrabInput(int64_t framesPerSecond, const std::optional<CaptureRect>& area = std::nullopt);

// The video input arguments through Desktop Duplication: one ddagrab per
// output at the frame rate with the pointer drawn, each downloaded from the
// graphics card as BGRA (what gdigrab gives too), and with more than one
// monitor xstack placing each where it lies on the virtual screen, relative
// to its top left corner, the gaps black. All in one lavfi input, so the rest
// of the command line (input 0's video, the fps and scale filters) is the
// same for both captures.
std::vector<std::string> duplicationInput(int64_t framesPerSecond, const ScreenLayout& layout);

// The size of input 0's video in what the encoder printed at -loglevel info
// ("Stream #0:0: Video: wrapped_avframe, bgra, 3840x1080, ..."); nullopt when
// it printed none.
std::optional<CaptureRect> probedFrameSize(const std::string& output);

// One short run of the encoder with the given input arguments, which reads
// one frame and ends: whether it ended well, and what it printed.
struct ProbeRun {
  bool succeeded = false;
  std::string output;
};
using CaptureProbe = std::function<ProbeRun(const std::vector<std::string>& inputArgs)>;

// The arguments of the arguments that ask the encoder for one frame of the
// input at -loglevel info (its size is printed), given the input arguments.
std::vector<std::string> probeArgs(const std::vector<std::string>& inputArgs);

struct VideoCapture {
  std::vector<std::string> args;  // the input arguments
  std::string logLine;            // "captura: ...", for the run's log
};

// Chooses the capture of each encoder run. Duplication is tried with a probe
// whenever the layout differs from the last one it was seen to work with;
// a layout that worked is used again without one. Called on the supervision
// loop's task only.
class CaptureChooser {
 public:
  explicit CaptureChooser(CaptureSystem& system) : system_(system) {}
  VideoCapture choose(int64_t framesPerSecond, const CaptureProbe& probe);

 private:
  VideoCapture fallBack(int64_t framesPerSecond, const std::string& why);

  CaptureSystem& system_;
  std::optional<ScreenLayout> proven_;
};

}  // namespace gt
