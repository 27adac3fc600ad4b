#include "recorder/cut.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/files.h"
#include "base/recording_name.h"
#include "recorder/stream_copy.h"

namespace gt {

namespace {

// The length as the encoder's -t takes it: seconds with milliseconds, rounded
// down, so that the cut never keeps more than asked.
std::string secondsText(Duration keep) {
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(keep).count();
  return fmt::format("{}.{:03}", ms / 1000, ms % 1000);
}

}  // namespace

Error cutRecording(ProcessLauncher& launcher, Clock& clock, const std::string& ffmpeg, const std::string& file,
                   Duration keep, Duration limit) {
  if (keep < std::chrono::milliseconds(1)) return removeFile(file);
  const std::string copy = file + kCutSuffix;
  (void)removeFile(copy);  // a copy left by an earlier cut that was ended

  // Every stream as it is, up to the length: a packet that starts at or after
  // it is dropped. The formats are named: the copy's name does not tell its
  // own, and a file in the folder that only looks like a recording (a
  // playlist named .mkv) must not make the encoder read other files into it.
  const Command command{ffmpeg,
                        {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "matroska",
                         "-protocol_whitelist", "file", "-i", file, "-map", "0", "-c", "copy", "-t",
                         secondsText(keep), "-f", "matroska", copy},
                        false};
  Error failure = runStreamCopy(launcher, clock, command, limit);
  if (!failure && fileSize(copy).value_or(0) == 0) failure = Error("a cópia saiu vazia");
  if (failure) {
    (void)removeFile(copy);
    return failure;
  }
  if (Error e = renameReplace(copy, file)) {
    (void)removeFile(copy);
    return e;
  }
  return Error();
}

std::optional<Time> recordingNamedAt(const std::string& file) {
  const std::optional<RecordingName> name = parseRecordingName(file);
  if (!name) return std::nullopt;
  return name->start();
}

bool isRecordingOf(const std::string& name, const std::string& user) {
  constexpr size_t kStampAndExt = 24;  // " YYYY-MM-DD HH-MM-SS.mkv"
  return name.size() == user.size() + kStampAndExt && name.compare(0, user.size(), user) == 0 &&
         recordingNamedAt(name).has_value();
}

Duration keepUntil(const Time& named, const Time& moment, int64_t framesPerSecond) {
  const Duration frame = std::chrono::nanoseconds(1000000000LL / std::max<int64_t>(framesPerSecond, 1));
  const Time firstFrameAtLatest = addSeconds(named, 1);
  return Duration(diffNanos(moment, firstFrameAtLatest)) - frame;
}

Duration firstFrameBy(const Time& runStart, const Time& firstNamed) {
  // On the local clock, as the name is written: in the hour repeated at the
  // end of daylight saving time the name's second stands for two instants,
  // and either gives the same local time.
  const auto local = [](const Time& t) { return (t.unixSeconds + t.offsetSeconds) * 1000000000LL + t.nanos; };
  const Duration by(local(firstNamed) + 1000000000LL - local(runStart));
  return by < Duration::zero() || by > kFirstFrameLimit ? kFirstFrameLimit : by;
}

Duration keepOfRunFile(Duration elapsed, Duration firstFrame, size_t index, Duration segment,
                       int64_t framesPerSecond) {
  const Duration frame = std::chrono::nanoseconds(1000000000LL / std::max<int64_t>(framesPerSecond, 1));
  const auto files = static_cast<int64_t>(index);
  return elapsed - firstFrame - segment * files - frame * (1 + std::min<int64_t>(files, 1));
}

}  // namespace gt
