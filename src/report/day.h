// One user's day as the report sees it, read back from the day's journals:
// what was in front or why nothing was recorded, second by second; the
// clicks and typing; the minutes of the summary; the lines that were skipped.
// Every part has a fixed upper size, whatever the journals hold.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gt::report {

inline constexpr int kDaySeconds = 86400;

// The six kinds of time of the minutes bar and of the state band, in the
// order of the legend.
enum class Category { Recording, Paused, Off, Idle, Other, Closed };
inline constexpr int kCategories = 6;
// "gravando", "pausado", "desligado", "sem uso", "parado por outro motivo",
// "app fechado ou computador desligado".
const char* categoryText(Category c);

struct Window {
  int program = 0;    // index into DayJournals::programs
  std::string title;  // tidied and shortened
};

struct DayJournals {
  // The activity, one cell per second of the day: 0 when nothing is known
  // (the program was not running), k > 0 for windows[k - 1], k < 0 for
  // reasons[-k - 1].
  std::vector<int32_t> seconds = std::vector<int32_t>(kDaySeconds, 0);
  std::vector<std::string> programs;  // tidied and shortened
  std::vector<Window> windows;
  std::vector<std::string> reasons;  // with their parentheses

  // Clicks per 30 s of the day, and over the recorded screen in a grid of
  // cells (row by row), left and right apart.
  static constexpr int kBinSeconds = 30;
  static constexpr int kBins = kDaySeconds / kBinSeconds;
  static constexpr int kGridColumns = 48, kGridRows = 27;
  std::vector<uint32_t> leftBins = std::vector<uint32_t>(kBins, 0);
  std::vector<uint32_t> rightBins = std::vector<uint32_t>(kBins, 0);
  std::vector<uint32_t> leftGrid = std::vector<uint32_t>(kGridColumns * kGridRows, 0);
  std::vector<uint32_t> rightGrid = std::vector<uint32_t>(kGridColumns * kGridRows, 0);
  uint64_t leftClicks = 0, rightClicks = 0, offScreenClicks = 0;

  // Typing: one flag per second, and the number of periods.
  std::vector<uint8_t> typing = std::vector<uint8_t>(kDaySeconds, 0);
  uint64_t typingPeriods = 0;

  // The summary's minutes of the five counted categories; found when its
  // file could be read.
  bool summaryFound = false;
  std::array<int64_t, 5> minutes{};

  // Lines that matched none of their journal's forms.
  uint64_t skippedActivity = 0, skippedInput = 0, skippedSummary = 0;
  // Activity lines in form whose time reads before the line's before them:
  // the clock went back (the hour repeated at the end of daylight saving, a
  // time sync). They are not drawn, but they are no fault of the journal.
  uint64_t earlierActivity = 0;
};

}  // namespace gt::report
