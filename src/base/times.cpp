#include "base/times.h"

#include "base/days.h"

#include <ctime>

#include <fmt/format.h>

namespace gt {

namespace {

constexpr int64_t kNanosPerSecond = 1000000000LL;

Time make(int64_t seconds, int64_t nanos, int32_t offset) {
  seconds += nanos / kNanosPerSecond;
  nanos %= kNanosPerSecond;
  if (nanos < 0) {
    nanos += kNanosPerSecond;
    seconds -= 1;
  }
  Time t;
  t.unixSeconds = seconds;
  t.nanos = static_cast<int32_t>(nanos);
  t.offsetSeconds = offset;
  t.zero = false;
  return t;
}

bool localFields(int64_t unixSeconds, std::tm& out) {
  std::time_t tt = static_cast<std::time_t>(unixSeconds);
#ifdef _WIN32
  return localtime_s(&out, &tt) == 0;
#else
  return localtime_r(&tt, &out) != nullptr;
#endif
}

int digits(const std::string& s, size_t pos, size_t count, bool& ok) {
  int v = 0;
  if (pos + count > s.size()) {
    ok = false;
    return 0;
  }
  for (size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') {
      ok = false;
      return 0;
    }
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int64_t y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && isLeap(y)) ? 29 : kDays[m - 1];
}

}  // namespace

// Howard Hinnant's civil calendar algorithms (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

bool before(const Time& a, const Time& b) {
  return a.unixSeconds < b.unixSeconds || (a.unixSeconds == b.unixSeconds && a.nanos < b.nanos);
}

bool sameInstant(const Time& a, const Time& b) {
  return a.unixSeconds == b.unixSeconds && a.nanos == b.nanos;
}

Civil civil(const Time& t) {
  const int64_t local = t.unixSeconds + t.offsetSeconds;
  int64_t days = local / 86400;
  int64_t rest = local % 86400;
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  return Civil{static_cast<int>(y),         static_cast<int>(m),
               static_cast<int>(d),         static_cast<int>(rest / 3600),
               static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60),
               t.nanos};
}

int32_t localOffset(int64_t unixSeconds) {
  std::tm tm{};
  if (!localFields(unixSeconds, tm)) return 0;
  const int64_t asUtc = daysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                      static_cast<unsigned>(tm.tm_mday)) *
                            86400 +
                        tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  return static_cast<int32_t>(asUtc - unixSeconds);
}

Time localTime(int64_t unixSeconds, int32_t nanos) {
  return make(unixSeconds, nanos, localOffset(unixSeconds));
}

Time fromLocalCivil(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t tt = std::mktime(&tm);
  return localTime(static_cast<int64_t>(tt));
}

Time addNanos(const Time& t, int64_t nanos) {
  const int64_t secs = nanos / kNanosPerSecond;
  const int64_t rest = nanos % kNanosPerSecond;
  const int64_t s = t.unixSeconds + secs;
  // Keep the zone of the original reading when it is the local one; a time
  // moved across a change of offset takes the offset of its new instant.
  const bool wasLocal = t.offsetSeconds == localOffset(t.unixSeconds);
  Time r = make(s, t.nanos + rest, t.offsetSeconds);
  if (wasLocal) r.offsetSeconds = localOffset(r.unixSeconds);
  return r;
}

Time addSeconds(const Time& t, int64_t seconds) { return addNanos(t, seconds * kNanosPerSecond); }

int64_t diffNanos(const Time& a, const Time& b) {
  return (a.unixSeconds - b.unixSeconds) * kNanosPerSecond + (a.nanos - b.nanos);
}

std::string today(const Time& t) {
  const Civil c = civil(t);
  return dayName(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day));
}

Time nextMorning(const Time& t) {
  const Civil c = civil(t);
  const int day = c.hour < 4 ? c.day : c.day + 1;  // mktime rolls the month and year over
  return fromLocalCivil(c.year, c.month, day, 8, 0, 0);
}

std::string formatDayMonthHourMinute(const Time& t) {
  const Civil c = civil(t);
  return fmt::format("{:02d}/{:02d} {:02d}:{:02d}", c.day, c.month, c.hour, c.minute);
}

std::string formatHourMinute(const Time& t) {
  const Civil c = civil(t);
  return fmt::format("{:02d}:{:02d}", c.hour, c.minute);
}

std::string formatClock(const Time& t) {
  const Civil c = civil(t);
  return fmt::format("{:02d}:{:02d}:{:02d}", c.hour, c.minute, c.second);
}

std::string formatClockTenths(const Time& t) {
  const Civil c = civil(t);
  return fmt::format("{:02d}:{:02d}:{:02d}.{:d}", c.hour, c.minute, c.second, c.nanos / 100000000);
}

std::string formatLogStamp(const Time& t) {
  const Civil c = civil(t);
  return fmt::format("{:04d}/{:02d}/{:02d} {:02d}:{:02d}:{:02d}", c.year, c.month, c.day, c.hour, c.minute,
                     c.second);
}

std::string formatFileStamp(const Time& t) {
  const Civil c = civil(t);
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}-{:02d}-{:02d}", c.year, c.month, c.day, c.hour, c.minute,
                     c.second);
}

Error formatRFC3339(const Time& t, std::string& out) {
  const Civil c = civil(t);
  if (c.year < 0 || c.year > 9999) {
    return Error(fmt::format("ano {} fora do intervalo [0,9999]", c.year));
  }
  out = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", c.year, c.month, c.day, c.hour, c.minute,
                    c.second);
  if (c.nanos != 0) {
    std::string frac = fmt::format("{:09d}", c.nanos);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    out += "." + frac;
  }
  if (t.offsetSeconds == 0) {
    out += "Z";
  } else {
    const int32_t off = t.offsetSeconds < 0 ? -t.offsetSeconds : t.offsetSeconds;
    out += fmt::format("{}{:02d}:{:02d}", t.offsetSeconds < 0 ? '-' : '+', off / 3600, off / 60 % 60);
  }
  return {};
}

std::optional<Time> parseRFC3339(const std::string& s) {
  bool ok = true;
  // YYYY-MM-DDTHH:MM:SS
  const int year = digits(s, 0, 4, ok);
  const int month = digits(s, 5, 2, ok);
  const int day = digits(s, 8, 2, ok);
  const int hour = digits(s, 11, 2, ok);
  const int minute = digits(s, 14, 2, ok);
  const int second = digits(s, 17, 2, ok);
  if (!ok || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  size_t pos = 19;
  int64_t nanos = 0;
  if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
    ++pos;
    size_t n = 0;
    int64_t scale = 100000000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      if (n < 9) nanos += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
      ++n;
    }
    if (n == 0) return std::nullopt;
  }
  if (pos >= s.size()) return std::nullopt;
  int32_t offset = 0;
  if (s[pos] == 'Z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    const int oh = digits(s, pos + 1, 2, ok);
    const int om = digits(s, pos + 4, 2, ok);
    if (!ok || s[pos + 3] != ':' || oh > 23 || om > 59) return std::nullopt;
    offset = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  const int64_t local = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                        hour * 3600 + minute * 60 + second;
  return make(local - offset, nanos, offset);
}

std::string formatDuration(int64_t d) {
  if (d == 0) return "0s";
  std::string sign = d < 0 ? "-" : "";
  const uint64_t u = d < 0 ? static_cast<uint64_t>(-(d + 1)) + 1 : static_cast<uint64_t>(d);
  auto fraction = [](uint64_t whole, uint64_t frac, int width) {
    std::string f = fmt::format("{:0{}d}", frac, width);
    while (!f.empty() && f.back() == '0') f.pop_back();
    return f.empty() ? fmt::format("{}", whole) : fmt::format("{}.{}", whole, f);
  };
  if (u < 1000) return sign + fmt::format("{}ns", u);
  if (u < 1000000) return sign + fraction(u / 1000, u % 1000, 3) + "\xC2\xB5s";
  if (u < 1000000000) return sign + fraction(u / 1000000, u % 1000000, 6) + "ms";
  const uint64_t secs = u / 1000000000;
  std::string out = sign;
  const uint64_t h = secs / 3600, m = secs / 60 % 60;
  if (h > 0) out += fmt::format("{}h", h);
  if (h > 0 || m > 0) out += fmt::format("{}m", m);
  out += fraction(secs % 60, u % 1000000000, 9) + "s";
  return out;
}

}  // namespace gt
