#include "report/weeks.h"

#include <fmt/format.h>

#include "base/days.h"
#include "base/times.h"

namespace gt::report {

namespace {

int64_t dayNumber(const std::string& day) {
  return daysFromCivil(std::stoi(day.substr(0, 4)), static_cast<unsigned>(std::stoi(day.substr(5, 2))),
                       static_cast<unsigned>(std::stoi(day.substr(8, 2))));
}

// Monday 0 … Sunday 6; 1970-01-01 was a Thursday.
int64_t weekday(int64_t days) { return ((days + 3) % 7 + 7) % 7; }

int64_t mondayOfWeekOne(int64_t year) {
  const int64_t jan4 = daysFromCivil(year, 1, 4);
  return jan4 - weekday(jan4);
}

std::string nameOf(int64_t days) {
  int64_t y = 0;
  unsigned m = 0, d = 0;
  civilFromDays(days, y, m, d);
  return dayName(y, m, d);
}

}  // namespace

IsoWeek isoWeek(const std::string& day) {
  const int64_t d = dayNumber(day);
  const int64_t thursday = d - weekday(d) + 3;
  int64_t y = 0;
  unsigned m = 0, dd = 0;
  civilFromDays(thursday, y, m, dd);
  return IsoWeek{static_cast<int>(y), static_cast<int>((thursday - daysFromCivil(y, 1, 1)) / 7 + 1)};
}

std::string weekName(const IsoWeek& w) { return fmt::format("{:04}-S{:02}", w.year, w.week); }

std::string weekMonday(const IsoWeek& w) { return nameOf(mondayOfWeekOne(w.year) + (w.week - 1) * 7); }

IsoWeek previousWeek(const IsoWeek& w) { return isoWeek(addDays(weekMonday(w), -7)); }

}  // namespace gt::report
