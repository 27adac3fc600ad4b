#include "recorder/erase.h"

#include <algorithm>
#include <vector>

#include "base/files.h"
#include "base/recording_name.h"
#include "recorder/cut.h"
#include "recorder/matroska.h"

namespace gt {

EraseRange eraseRangeFor(EraseChoice choice, const Time& now) {
  switch (choice) {
    case EraseChoice::Last15Minutes: return EraseRange{addSeconds(now, -15 * 60), now};
    case EraseChoice::LastHour: return EraseRange{addSeconds(now, -60 * 60), now};
    case EraseChoice::Today:
    default: {
      const Civil c = civil(now);
      return EraseRange{fromLocalCivil(c.year, c.month, c.day, 0, 0, 0), now};
    }
  }
}

std::string eraseChoiceText(EraseChoice choice) {
  switch (choice) {
    case EraseChoice::Last15Minutes: return "os últimos 15 minutos";
    case EraseChoice::LastHour: return "a última hora";
    case EraseChoice::Today:
    default: return "tudo de hoje";
  }
}

RecordingsErased eraseRecordings(ProcessLauncher& launcher, Clock& clock, const std::string& ffmpeg,
                                 const std::string& folder, const std::string& user, const Time& from,
                                 const Time& to, int64_t framesPerSecond) {
  RecordingsErased out;
  auto fail = [&out](const std::string& name, const Error& e) {
    if (!out.error) out.error = Error(name + ": " + e.message(), e.code());
    out.kept.push_back(name);
  };
  // The cuts first: a recording that another program holds open is the one
  // thing likely to fail, and the person is then told before anything else
  // of the range is gone.
  std::vector<FileEntry> inside;
  for (const FileEntry& f : listRecordings(folder)) {
    const std::optional<RecordingName> name = parseRecordingName(f.name);
    if (!name || name->user != user) continue;
    const Time named = name->start();
    // Begun after the range (the clock was set back since): not the range's.
    if (before(to, named)) continue;
    if (!before(named, from)) {
      inside.push_back(f);
      continue;
    }
    // Whether it ran into the range is told by its own content: its last
    // change may be a copy's or another program's. A file whose length
    // cannot be read is taken at its last change.
    const Duration keep = keepUntil(named, from, framesPerSecond);
    const std::optional<Duration> length = recordingLength(f.path);
    if (length ? *length <= keep : !before(from, f.modified)) continue;  // ended before the range: left whole
    if (keep <= Duration::zero()) {
      inside.push_back(f);
      continue;
    }
    if (Error e = cutRecording(launcher, clock, ffmpeg, f.path, keep)) {
      fail(f.name, e);
    } else {
      ++out.cut;
    }
  }
  for (const FileEntry& f : inside) {
    if (Error e = removeFile(f.path)) {
      fail(f.name, e);
    } else {
      ++out.removed;
    }
  }
  return out;
}

}  // namespace gt
