// The disk keeper: every five minutes it deletes empty recordings, deletes
// the oldest recordings while the folder's recordings take more room than the
// size limit (never the newest), and tells the Recorder whether free space is
// low. Only recordings (files directly in the folder named as the program
// names them, isRecordingName) and the copies of cuts left behind are touched:
// any other file, *.mkv or not, is the person's own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/files.h"
#include "state/settings.h"
#include "base/times.h"

namespace gt {

class Recorder;
class Chores;

// Free space strictly below this is low.
inline constexpr uint64_t kLowSpace = 2ull << 30;

// The size limit in bytes for LimitGB (a gigabyte being 2^30 bytes). A limit
// beyond what 64 bits hold, or not finite, is the largest count: it never
// turns into a small or negative one that would delete every recording.
int64_t sizeLimit(double limitGB);

// Deletes the empty recordings whose last change is 2 minutes old or older.
void deleteEmptyRecordings(const std::string& folder, const Time& now);
// Whether a name is that of a cut's copy of a recording (cutRecording's
// kCutSuffix after a recording's name).
bool isCutLeftoverName(const std::string& name);
// Deletes the cuts' copies left unchanged for 2 minutes or longer: a cut
// that was ended with the program leaves its copy behind.
void deleteCutLeftovers(const std::string& folder, const Time& now);
// Deletes one file; removeFile unless a test hands in another.
using FileRemover = std::function<Error(const std::string&)>;

// Deletes the oldest recordings while their total, with any cut's copy, is
// over the limit; the newest stays. A failed deletion is logged and the walk goes on.
void deleteOldestBeyond(const std::string& folder, int64_t limit, const FileRemover& remove = removeFile);

// Measures free space; nullopt when it cannot.
using FreeSpaceProbe = std::function<std::optional<uint64_t>(const std::string&)>;

// One pass of the keeper, on the folder and the limit the Recorder has now.
void checkDisk(Recorder& recorder, const Time& now, const FreeSpaceProbe& freeSpace);

// The keeper among the chores: a pass at once, then every 5 minutes.
void keepDiskInCheck(Chores& chores, Recorder& recorder, FreeSpaceProbe freeSpace);

}  // namespace gt
