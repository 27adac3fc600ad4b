// Erasing a moment the person did not mean to record: what "the last 15
// minutes", "the last hour" and "all of today" mean, and what becomes of the
// recordings in that range. The journals' side is journals/erase_journals.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/times.h"
#include "recorder/child_process.h"

namespace gt {

enum class EraseChoice { Last15Minutes, LastHour, Today };

// The range the person means, from its start up to now: a quarter of an
// hour or an hour back from now (into the day before, just after midnight),
// or from 00:00 of now's day.
struct EraseRange {
  Time from;
  Time to;
};
EraseRange eraseRangeFor(EraseChoice choice, const Time& now);
// "os últimos 15 minutos", "a última hora", "tudo de hoje".
std::string eraseChoiceText(EraseChoice choice);

// What erasing the range did to the recordings.
struct RecordingsErased {
  int removed = 0;  // recordings wholly inside the range
  int cut = 0;      // recordings that began before it and were cut back
  Error error;      // the first failure, for the log
  std::vector<std::string> kept;  // the names of the files that stayed whole
};

// Erases the user's recordings (files "<user> YYYY-MM-DD HH-MM-SS.mkv" in the
// folder, that user's exactly) in the range: one that began in it is removed;
// one that began before it and whose content (recordingLength; its last
// change when that cannot be read) runs into it is cut back so that no frame
// taken after `from` stays (cutRecording and keepUntil, at the frame rate it
// was recorded with), and one whose content ends before is left byte for
// byte. No encoder may be writing any of them. Every file ends
// whole: as it was, or as asked; a failure goes on with the other files. One
// named after `to` (the clock was set back since it began) stays.
RecordingsErased eraseRecordings(ProcessLauncher& launcher, Clock& clock, const std::string& ffmpeg,
                                 const std::string& folder, const std::string& user, const Time& from,
                                 const Time& to, int64_t framesPerSecond);

}  // namespace gt
