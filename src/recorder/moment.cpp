#include "recorder/moment.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/files.h"
#include "recorder/stream_copy.h"

namespace gt {

std::string momentsFolder() { return joinPath(tempFolder(), "Gravador Tavu momentos"); }

std::string momentCopyName(const std::string& recording, int64_t second) {
  std::string stem = recording;
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".mkv") == 0) stem.resize(stem.size() - 4);
  second = std::max<int64_t>(second, 0);
  const std::string at = second < 3600 ? fmt::format("{:02}-{:02}", second / 60, second % 60)
                                       : fmt::format("{}-{:02}-{:02}", second / 3600, second / 60 % 60, second % 60);
  return stem + " aos " + at + ".mp4";
}

Error copyMoment(ProcessLauncher& launcher, Clock& clock, const std::string& ffmpeg, const std::string& file,
                 int64_t second, const std::string& copy, Duration limit) {
  const std::string part = copy + kMomentPartSuffix;
  (void)removeFile(part);  // left by a copy that was ended

  // -ss before the input seeks to the keyframe at or before the second; with
  // a stream copy the packets before the second keep times before zero, and
  // the MP4 muxer writes an edit list that starts the showing at zero. The
  // formats are named, and only files may be read: the name does not tell
  // the copy's format, and a file that only looks like a recording (a
  // playlist named .mkv) must not make the encoder read other files.
  const Command command{ffmpeg,
                        {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-ss", std::to_string(second), "-f",
                         "matroska", "-protocol_whitelist", "file", "-i", file, "-map", "0", "-c", "copy", "-f", "mp4",
                         part},
                        false};
  Error failure = runStreamCopy(launcher, clock, command, limit);
  if (!failure && fileSize(part).value_or(0) == 0) failure = Error("a cópia saiu vazia");
  if (!failure) failure = renameReplace(part, copy);
  if (failure) (void)removeFile(part);
  return failure;
}

size_t removeOldMoments(const std::string& folder, const Time& now) {
  size_t removed = 0;
  const int64_t keep = std::chrono::duration_cast<std::chrono::nanoseconds>(kMomentKeep).count();
  for (const FileEntry& f : listFiles(folder, [](const std::string&) { return true; })) {
    if (diffNanos(now, f.modified) >= keep && !removeFile(f.path)) ++removed;
  }
  return removed;
}

}  // namespace gt
