// Days as the file names and the journals write them, YYYY-MM-DD (local),
// and the other forms a day is shown in.
#pragma once

#include <cstdint>
#include <string>

namespace gt {

// YYYY-MM-DD of a civil date.
std::string dayName(int64_t year, unsigned month, unsigned day);
// Digits and dashes in the shape of a day: meant as one even when the
// calendar lacks it ("2026-02-30").
bool looksLikeDay(const std::string& text);
// A day in the shape of one that the calendar has.
bool isDay(const std::string& text);
// The day n days after (before, for n < 0) a day that isDay.
std::string addDays(const std::string& day, int64_t n);
inline std::string previousDay(const std::string& day) { return addDays(day, -1); }
// DD/MM/YYYY, as the pages show a day; other text as it is.
std::string dayText(const std::string& day);

}  // namespace gt
