// Search by window title and program, and by the text read on the screen,
// across every day of a recordings folder: "<user> procura.html", the
// stretches whose program or title holds the text, the newest first, then
// the lines of the text journals that hold it ("na tela"), the newest first,
// each with its day, its time, the day's report and the recording that holds
// it and where. From the command line,
// "gravador-tavu.exe --procurar "texto" [pasta]"; from the tray, "Procurar…".
// The journals are read one day at a time, in pieces, through the search's
// index of each day gone by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "report/fold.h"
#include "report/report.h"

namespace gt::report {

// The results a page shows; the others are only counted.
inline constexpr size_t kMaxHits = 500;
// A longer text is cut to this many characters.
inline constexpr size_t kMaxQueryChars = 200;

struct SearchHit {
  std::string day;
  int start = 0, end = 0;  // seconds of the day
  std::string program, title;
  std::optional<Found> inProgram, inTitle;
  std::string recording;  // the file name; empty when no recording holds the stretch
  int recordingStart = 0;  // second of the day, from its name
  int offset = 0;         // seconds into the recording where the stretch (or the recording) begins
  // A line of text read on the screen: the words around the match, and
  // whether its recording has since gone (the disk keeper's size limit
  // removes recordings and leaves their text).
  bool onScreen = false;
  std::string words;
  std::optional<Found> inWords;
  bool recordingRemoved = false;
};

struct SearchResults {
  std::string query;                 // as typed, tidied
  std::vector<SearchHit> hits;       // the newest first
  uint64_t more = 0;                 // hits beyond kMaxHits, older
  uint64_t days = 0;                 // days read
  std::vector<std::string> reports;  // the days of the hits, for their reports
};

// The words of a line around a place in it [begin, end): at most
// kWordsAround characters on each side, cut between words, with "…" where
// the line goes on; the place's bytes within the result.
inline constexpr size_t kWordsAround = 60;
std::string wordsAround(const std::string& line, Found place, Found& inResult);

// The text with the same folding as the titles; empty when nothing is left
// to look for.
std::string searchKey(const std::string& query);

// With an index folder, the days gone by are searched in their kept index
// (search_index.h), made again where the journals changed; without one,
// every day's index is made from its journals and not kept.
SearchResults searchFolder(const std::string& folder, const std::string& user, const std::string& query,
                           const Time& now, size_t maxHits = kMaxHits, const std::string& indexFolder = "");

std::string renderSearchPage(const SearchResults& results, const std::string& user, const std::string& madeAt);

std::string searchPath(const std::string& folder, const std::string& user);

// Searches and writes the page atomically; the days of the hits that have
// no report yet get one, without pictures, so that every link leads
// somewhere.
Written writeSearch(const std::string& folder, const std::string& user, const std::string& query, Clock& clock);

struct SearchRequest {
  std::string query;
  std::string folder;  // empty: the configured recordings folder
  std::string error;
};
SearchRequest parseSearchArguments(const std::vector<std::string>& args);

// The command line: a page for every user in the folder (the current user's
// when there is none); 0 when all were written.
int runSearchCommand(const std::vector<std::string>& args, Clock& clock);

// "aos 07:32 do arquivo", "aos 1:02:03 do arquivo".
std::string positionText(int seconds);

}  // namespace gt::report
