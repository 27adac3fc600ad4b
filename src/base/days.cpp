#include "base/days.h"

#include <fmt/format.h>

#include "base/times.h"

namespace gt {

namespace {

int digits(const std::string& text, size_t at, size_t count) {
  int n = 0;
  for (size_t i = at; i < at + count; ++i) n = n * 10 + (text[i] - '0');
  return n;
}

}  // namespace

std::string dayName(int64_t year, unsigned month, unsigned day) {
  return fmt::format("{:04d}-{:02d}-{:02d}", year, month, day);
}

bool looksLikeDay(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

bool isDay(const std::string& text) {
  if (!looksLikeDay(text)) return false;
  const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
  if (m < 1 || m > 12 || d < 1) return false;
  int64_t yy = 0;
  unsigned mm = 0, dd = 0;
  civilFromDays(daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)), yy, mm, dd);
  return yy == y && mm == static_cast<unsigned>(m) && dd == static_cast<unsigned>(d);
}

std::string addDays(const std::string& day, int64_t n) {
  const int y = digits(day, 0, 4), m = digits(day, 5, 2), d = digits(day, 8, 2);
  int64_t yy = 0;
  unsigned mm = 0, dd = 0;
  civilFromDays(daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + n, yy, mm, dd);
  return dayName(yy, mm, dd);
}

std::string dayText(const std::string& day) {
  if (day.size() != 10) return day;
  return day.substr(8, 2) + "/" + day.substr(5, 2) + "/" + day.substr(0, 4);
}

}  // namespace gt
