// Weeks as ISO 8601 counts them: Monday to Sunday, the first week of a year
// the one with its first Thursday, so that the last days of December may
// belong to week 1 of the next year and the first days of January to week
// 52 or 53 of the one before. Pages name them "AAAA-Sww".
#pragma once

#include <compare>
#include <string>

namespace gt::report {

struct IsoWeek {
  int year = 0;
  int week = 0;  // 1 to 53
  auto operator<=>(const IsoWeek&) const = default;
};

// The week of a day that isDay.
IsoWeek isoWeek(const std::string& day);
// "2026-S09".
std::string weekName(const IsoWeek& w);
// Its Monday, YYYY-MM-DD.
std::string weekMonday(const IsoWeek& w);
// The week before.
IsoWeek previousWeek(const IsoWeek& w);

}  // namespace gt::report
