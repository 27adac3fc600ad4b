#include "disk/disk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "recorder/recorder.h"
#include "disk/chores.h"
#include "recorder/cut.h"

namespace gt {

namespace {

constexpr int64_t kEmptyAge = 120LL * 1000000000LL;  // 2 min in ns
// A cut's copy left this long unchanged is no cut under way: its encoder is
// ended well before.
constexpr int64_t kLeftoverAge = kEmptyAge;
static_assert(kCutLimit.count() < kLeftoverAge, "a cut under way is never taken for a leftover");
constexpr Duration kPeriod = std::chrono::minutes(5);
// Free space that cannot be measured: never low.
constexpr uint64_t kUnmeasured = 1ull << 62;

}  // namespace

int64_t sizeLimit(double limitGB) {
  const double bytes = limitGB * 1073741824.0;
  // 2^63 is the first double beyond int64's range.
  if (!(bytes < 9223372036854775808.0)) return std::numeric_limits<int64_t>::max();
  if (!(bytes > 0)) return 0;
  return static_cast<int64_t>(bytes);  // toward zero
}

void deleteEmptyRecordings(const std::string& folder, const Time& now) {
  for (const FileEntry& f : listRecordings(folder)) {
    if (f.size > 0) continue;
    if (diffNanos(now, f.modified) < kEmptyAge) continue;
    if (removeFile(f.path)) continue;  // tried again at the next pass
    logf("apagou gravação vazia: {}", f.name);
  }
}

bool isCutLeftoverName(const std::string& name) {
  const std::string suffix = kCutSuffix;
  return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         isRecordingName(name.substr(0, name.size() - suffix.size()));
}

void deleteCutLeftovers(const std::string& folder, const Time& now) {
  for (const FileEntry& f : listFiles(folder, isCutLeftoverName)) {
    if (diffNanos(now, f.modified) < kLeftoverAge) continue;
    if (Error e = removeFile(f.path)) {
      logf("não apagou a sobra de um corte {}: {}", f.name, e.message());
      continue;
    }
    logf("apagou a sobra de um corte: {}", f.name);
  }
}

void deleteOldestBeyond(const std::string& folder, int64_t limit, const FileRemover& remove) {
  std::vector<FileEntry> files = listRecordings(folder);
  int64_t total = 0;
  auto add = [&total](int64_t size) {
    total = size > std::numeric_limits<int64_t>::max() - total ? std::numeric_limits<int64_t>::max() : total + size;
  };
  for (const FileEntry& f : files) add(f.size);
  // A cut's copy being written takes room too.
  for (const FileEntry& f : listFiles(folder, isCutLeftoverName)) add(f.size);
  std::sort(files.begin(), files.end(),
            [](const FileEntry& a, const FileEntry& b) { return before(a.modified, b.modified); });
  for (size_t i = 0; i + 1 < files.size() && total > limit; ++i) {
    if (Error e = remove(files[i].path)) {
      logf("não apagou {}: {}", files[i].path, e.message());
      continue;
    }
    total -= files[i].size;
    logf("apagou a mais antiga para ficar no limite: {}", files[i].name);
  }
}

void checkDisk(Recorder& recorder, const Time& now, const FreeSpaceProbe& freeSpace) {
  // The settings window may have changed either since the last pass.
  const Settings settings = recorder.settingsCopy();
  deleteEmptyRecordings(settings.Folder, now);
  deleteCutLeftovers(settings.Folder, now);
  deleteOldestBeyond(settings.Folder, sizeLimit(settings.LimitGB));
  const uint64_t free = freeSpace(settings.Folder).value_or(kUnmeasured);
  recorder.SetDiskFull(free < kLowSpace);
}

void keepDiskInCheck(Chores& chores, Recorder& recorder, FreeSpaceProbe freeSpace) {
  Clock& clock = chores.clock();
  chores.every(kPeriod, true, [&recorder, &clock, freeSpace = std::move(freeSpace)] {
    checkDisk(recorder, clock.now(), freeSpace);
  });
}

}  // namespace gt
