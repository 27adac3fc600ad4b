// A moment of a recording, to be played from there: the recording copied
// from a second to its end, stream by stream without encoding again, into an
// MP4 file that every player starts at that second. The copy begins at the
// keyframe before the second and its edit list says to show the video from
// the second on, so the first frame shown is the recording's frame at that
// second. Copies live in a temporary folder of their own for a day.
#pragma once

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "base/times.h"
#include "recorder/child_process.h"

namespace gt {

// How long one copy may take before its encoder is ended: a stream copy of a
// whole segment takes well under a second.
inline constexpr Duration kMomentLimit = std::chrono::seconds(30);
// How long a copy is kept: the person may come back to it, but the folder
// must not fill the disk.
inline constexpr Duration kMomentKeep = std::chrono::hours(24);
// The copy while the encoder writes it: no player is handed a half copy.
inline constexpr const char* kMomentPartSuffix = ".parcial";

// "Gravador Tavu momentos" in this user's temporary folder.
std::string momentsFolder();

// The copy's file name: the recording's without ".mkv", " aos " and the
// position as MM-SS (H-MM-SS from an hour on), ".mp4";
// "ana 2027-01-04 09-00-00 aos 01-40.mp4".
std::string momentCopyName(const std::string& recording, int64_t second);

// Copies the recording `file` from `second` to its end into `copy`: the
// encoder `ffmpeg` (a hidden child in the kill-on-close job, ended after
// limit) writes copy + kMomentPartSuffix, which becomes copy when the
// encoder exited with status 0 and wrote something. Otherwise nothing is
// left and the error says why. Blocks until done.
Error copyMoment(ProcessLauncher& launcher, Clock& clock, const std::string& ffmpeg, const std::string& file,
                 int64_t second, const std::string& copy, Duration limit = kMomentLimit);

// Removes the plain files of the folder last written kMomentKeep or more
// before now; how many it removed.
size_t removeOldMoments(const std::string& folder, const Time& now);

}  // namespace gt
