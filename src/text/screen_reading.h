// The reading of the recordings' text, one frame per step, for the reading
// scheduler: the recordings of the last days not yet read, oldest first, each
// decoded by the bundled encoder at one frame a second from where reading
// stopped, the frames the picker chooses handed to the reader program, and
// the new lines written to the text journal of the frame's day. What was
// read is kept in the application data folder ("texto lido.txt": a line per
// recording, its name, the next second to read and whether it is done), so a
// reading stopped by the person's return goes on from the same frame, also
// after the program was closed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "recorder/child_process.h"
#include "text/frame_picker.h"
#include "text/new_text.h"
#include "text/reading_schedule.h"

namespace gt::text {

struct ReadingPlaces {
  std::string folder;        // the recordings folder in use
  std::string user;          // the user's name in file names
  std::string decoder;       // the bundled encoder
  std::string reader;        // gravador-tavu-leitor.exe
  std::string models;        // the folder of por.traineddata and eng.traineddata
  std::string progressPath;  // "texto lido.txt"
};

// Recordings of so many days back, today's included, are read.
inline constexpr int kDaysRead = 7;
// A recording written to this recently may still be growing: it waits.
inline constexpr int kQuietSeconds = 30;

// What was read of each recording, as the progress file keeps it.
struct Progress {
  int next = 0;  // the next second of the recording to read
  bool done = false;
};
std::map<std::string, Progress> parseProgress(const std::string& text);
std::string formatProgress(const std::map<std::string, Progress>& progress);

// The size of the first video stream in what the encoder prints of an input
// ("Stream #0:0: Video: h264 (High), yuv420p(progressive), 1280x720, ...").
std::optional<std::pair<int, int>> videoSize(std::string_view output);

class ScreenReading final : public ReadingWork {
 public:
  ScreenReading(Clock& clock, ProcessLauncher& launcher, std::function<ReadingPlaces()> places);
  ~ScreenReading() override;
  Step step(const std::function<bool()>& keepGoing) override;

 private:
  struct Pipe;
  bool openNext(const ReadingPlaces& places);
  bool startReader(const ReadingPlaces& places);
  std::optional<std::pair<int, int>> probeSize(const std::string& path, const std::string& decoder);
  void close();
  void save(bool now);

  Clock& clock_;
  ProcessLauncher& launcher_;
  std::function<ReadingPlaces()> places_;
  std::map<std::string, Progress> progress_;
  bool loaded_ = false;
  int unsaved_ = 0;
  std::set<std::string> toldMissing_;  // the programs missing whose absence the log told

  // The recording being read.
  std::string name_, folder_, user_;
  Time start_;
  std::unique_ptr<ChildProcess> decoder_;
  std::shared_ptr<Pipe> frames_;
  std::optional<FramePicker> picker_;
  NewText newText_;

  std::unique_ptr<ChildProcess> reader_;
  std::shared_ptr<Pipe> answers_;
};

}  // namespace gt::text
