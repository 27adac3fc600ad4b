// The search's index: for each day gone by of a user, what the search looks
// at, already folded: the windows of the activity journal and the stretches
// they were in front, and the lines of the text read on the screen. One file
// per day in the application data folder, "índice da procura". The journals
// stay the source of truth: a day's file is made again from them whenever
// they changed (their names, sizes and times are its stamp), and one that
// cannot be read is made again too. Today is never kept, as its journals
// grow while the program runs; the erase removes the files of its days.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/files.h"

namespace gt::report {

struct IndexedWindow {
  std::string program, title;              // as the pages show them
  std::string foldedProgram, foldedTitle;  // as the search compares them
};

struct IndexedSpan {
  int start = 0, end = 0;  // seconds of the day
  uint32_t window = 0;     // into DayIndex::windows
};

struct DayIndex {
  std::vector<IndexedWindow> windows;
  std::vector<IndexedSpan> spans;  // the stretches with a window in front, in the day's order
  // One folded line for each line in form of the day's text journal, in
  // its order, each with its line feed.
  std::string text;
};

// The day's index made from its journals, up to second `end` of the day.
DayIndex buildDayIndex(const std::string& folder, const std::string& user, const std::string& day, int end);

// The file's bytes, and back; nullopt for bytes of another stamp or out of
// form (a file cut short, another version).
std::string encodeDayIndex(const std::string& stamp, const DayIndex& index);
std::optional<DayIndex> decodeDayIndex(std::string_view bytes, std::string_view stamp);

// What a day's index is made from, as one listing of the folder gives it
// (listJournals): the folder, and the name, size and time of the day's
// activity and text journals and of the day before's activity journal,
// whose window in force at midnight the day begins with.
using JournalListing = std::map<std::string, FileEntry>;
JournalListing listJournals(const std::string& folder);
std::string dayStamp(const std::string& folder, const std::string& user, const std::string& day,
                     const JournalListing& journals);

// The index's folder in the user's data folder; empty (no index kept) when
// the system names no such folder.
std::string searchIndexFolder();
std::string dayIndexPath(const std::string& indexFolder, const std::string& user, const std::string& day);

// The day's index: the kept one when its stamp is the journals', otherwise
// made from them and, for a day gone by, kept (a failed write is only
// logged) unless the journals changed while it was made. No indexFolder:
// made, never kept.
DayIndex dayIndex(const std::string& indexFolder, const std::string& folder, const std::string& user,
                  const std::string& day, const Time& now, const JournalListing& journals);

// Removes the kept index of the user's days that are not among `days` (their
// journals were removed since): no copy of them outlives them.
void pruneDayIndexes(const std::string& indexFolder, const std::string& user, const std::vector<std::string>& days);

// Removes the kept index of the user's days from `from` to `to`, both
// included; what cannot be removed is the error.
Error forgetDayIndexes(const std::string& indexFolder, const std::string& user, const std::string& from,
                       const std::string& to);

}  // namespace gt::report
