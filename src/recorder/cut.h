// Cutting a finished recording back: the file is copied stream by stream,
// without encoding again, through the bundled encoder, up to a length, and
// the copy replaces the file only when it is whole. The encoder writes no
// B-frames, so every frame of the copy decodes as it did in the file.
#pragma once

#include <optional>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "base/times.h"
#include "recorder/child_process.h"

namespace gt {

// How long one cut may take before its encoder is ended: a stream copy of a
// whole segment takes a second or two.
inline constexpr Duration kCutLimit = std::chrono::seconds(60);

// The temporary copy's name: the file's with this added, so that nothing
// that looks for recordings (*.mkv) ever takes a half-made copy for one.
inline constexpr const char* kCutSuffix = ".corte";

// Keeps the first `keep` of the recording `file` and drops the rest: the
// encoder `ffmpeg` (a hidden child in the kill-on-close job, ended after
// limit) copies every stream to file + kCutSuffix up to that length, and the
// copy replaces the file when the encoder exited with status 0 and the copy
// is not empty. Otherwise the file stays as it was, the copy is removed and
// the error says why. A keep of zero or less keeps nothing: the file is
// removed. Blocks until done; call it only for a file no encoder writes.
Error cutRecording(ProcessLauncher& launcher, Clock& clock, const std::string& ffmpeg, const std::string& file,
                   Duration keep, Duration limit = kCutLimit);

// The time in a recording's name ("<user> YYYY-MM-DD HH-MM-SS.mkv", local
// time, whole seconds), or nullopt for a name of another form.
std::optional<Time> recordingNamedAt(const std::string& file);

// Whether a file name is that of a recording of this user (the name as
// file names take it): "<user> YYYY-MM-DD HH-MM-SS.mkv".
bool isRecordingOf(const std::string& name, const std::string& user);

// How much of a recording named at `named` (recordingNamedAt) to keep so that
// no frame taken after `moment` stays in it. The encoder names a file after
// it has taken the file's first frame, and the name drops the fraction of the
// second: the first frame was taken at most 1 s after the named second. The
// frame-rate conversion may also stamp a frame up to half a frame interval before
// it was taken; one whole interval is given for that. The result is zero or
// less when nothing of the file may stay.
Duration keepUntil(const Time& named, const Time& moment, int64_t framesPerSecond);

// The most time between an encoder run's start and its first frame that the
// names are believed for.
inline constexpr Duration kFirstFrameLimit = std::chrono::seconds(30);

// How long after an encoder run's start (on the wall clock, read just before
// the encoder was started) its first frame was taken at the latest: the
// run's first file is named in the second in which the encoder opened it,
// after it had taken that frame, so one second after that named second,
// both read as local times. Out of 0..kFirstFrameLimit the wall clock was
// set between the two, and the limit stands in.
Duration firstFrameBy(const Time& runStart, const Time& firstNamed);

// How much of the file at `index` (0 for the first, in the order the encoder
// wrote them) of an encoder run to keep so that no frame taken from
// `elapsed` after the run's start on stays, measured on the monotonic clock
// as the encoder stamps its frames: its first frame came `firstFrame` after
// the start at the latest; each later file began a segment after the one
// before, at a keyframe the encoder forces on whole minutes, one frame
// interval more given for that split. The frame-rate conversion may also stamp
// a frame up to half a frame interval before it was taken; one whole
// interval is given for that. Zero or less: nothing of the file may stay.
Duration keepOfRunFile(Duration elapsed, Duration firstFrame, size_t index, Duration segment,
                       int64_t framesPerSecond);

}  // namespace gt
