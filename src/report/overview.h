// One day in a few figures, for the pages that show many days (the index of
// the reports and the week): the minutes per state, the recorded time and
// the programs in front the longest.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/times.h"
#include "report/day.h"
#include "report/page.h"

namespace gt::report {

struct ProgramTime {
  std::string name;
  int64_t seconds = 0;
};

struct DaySummary {
  std::string day;
  bool journals = false;
  // The minutes per state: the summary's when the day has one, else
  // counted from the activity journal; the last is the rest of the day so
  // far that no state accounts for (none for a day without journals).
  std::array<int64_t, kCategories> minutes{};
  size_t recordings = 0;
  int64_t recordedSeconds = 0;  // the recordings' spans
  std::string firstRecording;    // the day's first recording's file name, if any
  int firstRecordingStart = 0;   // its second of the day
  // The programs by time in front while recording, the longest first.
  static constexpr size_t kPrograms = 12;
  std::vector<ProgramTime> programs;
  int64_t otherProgramSeconds = 0;  // of the programs beyond those
};

// The summaries of the days gone by, which no longer change, kept between
// pages by the running program. Bounded: the oldest days go first.
class SummaryCache {
 public:
  bool find(const std::string& key, DaySummary& out);
  void keep(const std::string& key, const DaySummary& summary);
  // A day whose journals or recordings were changed (erased from) since.
  void forget(const std::string& key);

 private:
  static constexpr size_t kMaxDays = 4000;
  std::mutex mu_;
  std::map<std::string, DaySummary> days_;
};

// The cache's key of one user's day in a folder.
std::string summaryKey(const std::string& folder, const std::string& user, const std::string& day);

// The day from its journals and its recordings (by start, as
// recordingsByDay gives them), read in bounded memory.
DaySummary summarizeDay(const std::string& folder, const std::string& user, const std::string& day,
                        const Time& now, const std::vector<Recording>& recordings, SummaryCache* cache = nullptr);

// A small bar of the minutes per state, as inline HTML.
std::string minutesBar(const DaySummary& d);

}  // namespace gt::report
