// Wall-clock times as the program stores and prints them: an instant together
// with the offset from UTC of the zone it was read in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"

namespace gt {

struct Time {
  int64_t unixSeconds = 0;
  int32_t nanos = 0;        // 0 .. 999,999,999
  int32_t offsetSeconds = 0;  // local offset from UTC at this instant
  bool zero = true;         // the distinguished "no time" value

  bool isZero() const { return zero; }
  // Nanoseconds since the Unix epoch; only meaningful when not zero.
  int64_t unixNanos() const { return unixSeconds * 1000000000LL + nanos; }
};

// Instants compare by their position on the time line, not by their zone.
bool before(const Time& a, const Time& b);
bool sameInstant(const Time& a, const Time& b);

// Civil fields of a time in its own zone.
struct Civil {
  int year, month, day, hour, minute, second;
  int32_t nanos;
};
Civil civil(const Time& t);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);
void civilFromDays(int64_t days, int64_t& y, unsigned& m, unsigned& d);

// Builds a time from seconds since the epoch in the local zone of the machine.
Time localTime(int64_t unixSeconds, int32_t nanos = 0);
// The local offset from UTC at an instant (through the C runtime's zone rules).
int32_t localOffset(int64_t unixSeconds);
// The instant of a local civil time (normalised as mktime does).
Time fromLocalCivil(int year, int month, int day, int hour, int minute, int second);

Time addSeconds(const Time& t, int64_t seconds);
Time addNanos(const Time& t, int64_t nanos);
// a - b in nanoseconds.
int64_t diffNanos(const Time& a, const Time& b);

// The day of t in t's zone as YYYY-MM-DD.
std::string today(const Time& t);
// The next 08:00 after t, or 08:00 of t's own day when t is before 04:00.
Time nextMorning(const Time& t);
// t as a plain wall-clock reading. Times in this program never carry a
// monotonic reading, so this is the identity; it stays to mark where a stored
// time is taken.
inline Time wallClock(const Time& t) { return t; }

// Text forms used by the journals, the log and the tray.
std::string formatDayMonthHourMinute(const Time& t);  // DD/MM HH:MM
std::string formatHourMinute(const Time& t);          // HH:MM
std::string formatClock(const Time& t);               // HH:MM:SS
std::string formatClockTenths(const Time& t);         // HH:MM:SS.t
std::string formatLogStamp(const Time& t);            // YYYY/MM/DD HH:MM:SS
std::string formatFileStamp(const Time& t);           // YYYY-MM-DD HH-MM-SS

// RFC 3339 with the fraction of the second (no trailing zeros) and the zone.
// Fails only for a year outside 0..9999.
Error formatRFC3339(const Time& t, std::string& out);
std::optional<Time> parseRFC3339(const std::string& text);

// A duration as hours, minutes and seconds with unit letters, leading zero
// units left out: 90 s is "1m30s", 5 minutes "5m0s".
std::string formatDuration(int64_t nanos);

}  // namespace gt
