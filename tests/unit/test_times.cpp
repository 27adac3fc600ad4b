#include <gtest/gtest.h>

#include "state/control.h"
#include "fakes.h"
#include "base/times.h"

namespace gt {
namespace {

using test::at;

TEST(Times, NextMorning) {
  struct Case {
    Time from;
    std::string want;
  } cases[] = {
      {at(2026, 3, 3, 3, 59, 59), "2026-03-03 08-00-00"},
      {at(2026, 3, 3, 4, 0, 0), "2026-03-04 08-00-00"},
      {at(2026, 3, 3, 0, 0, 0), "2026-03-03 08-00-00"},
      {at(2026, 1, 31, 23, 30, 0), "2026-02-01 08-00-00"},
      {at(2026, 12, 31, 23, 30, 0), "2027-01-01 08-00-00"},
      {at(2028, 2, 28, 12, 0, 0), "2028-02-29 08-00-00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatFileStamp(nextMorning(c.from)), c.want) << formatFileStamp(c.from);
    EXPECT_EQ(nextMorning(c.from).offsetSeconds, -3 * 3600);
  }
}

TEST(Times, TextForms) {
  Time t = addNanos(at(2026, 3, 3, 14, 5, 9), 750000000);
  EXPECT_EQ(today(t), "2026-03-03");
  EXPECT_EQ(formatDayMonthHourMinute(t), "03/03 14:05");
  EXPECT_EQ(formatHourMinute(t), "14:05");
  EXPECT_EQ(formatClock(t), "14:05:09");
  EXPECT_EQ(formatClockTenths(t), "14:05:09.7");
  EXPECT_EQ(formatLogStamp(t), "2026/03/03 14:05:09");
  EXPECT_EQ(formatFileStamp(t), "2026-03-03 14-05-09");
}

TEST(Times, RFC3339RoundTrip) {
  struct Case {
    Time t;
    std::string text;
  } cases[] = {
      {at(2026, 3, 3, 14, 5, 0), "2026-03-03T14:05:00-03:00"},
      {addNanos(at(2026, 3, 3, 14, 5, 0), 120000000), "2026-03-03T14:05:00.12-03:00"},
      {addNanos(at(2026, 3, 3, 14, 5, 0), 1), "2026-03-03T14:05:00.000000001-03:00"},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_FALSE(formatRFC3339(c.t, out));
    EXPECT_EQ(out, c.text);
    auto back = parseRFC3339(c.text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(sameInstant(*back, c.t));
    EXPECT_EQ(back->offsetSeconds, c.t.offsetSeconds);
  }
  auto utc = parseRFC3339("2026-03-03T17:05:00Z");
  ASSERT_TRUE(utc);
  std::string out;
  ASSERT_FALSE(formatRFC3339(*utc, out));
  EXPECT_EQ(out, "2026-03-03T17:05:00Z");
  EXPECT_EQ(formatDayMonthHourMinute(*utc), "03/03 17:05");  // printed in its own zone
  EXPECT_TRUE(sameInstant(*utc, at(2026, 3, 3, 14, 5, 0)));
}

TEST(Times, RFC3339Rejects) {
  for (const char* bad : {"", "amanhã", "2026-03-03", "2026-03-03 14:05:00Z", "2026-02-30T10:00:00Z",
                          "2026-03-03T24:00:00Z", "2026-03-03T14:05:00", "2026-03-03T14:05:00.Z",
                          "2026-03-03T14:05:00+0300", "2026-03-03T14:05:00Zjunk", "26-03-03T14:05:00Z"}) {
    EXPECT_FALSE(parseRFC3339(bad)) << bad;
  }
}

TEST(Times, YearOutOfRangeCannotBeWritten) {
  Time t = localTime(-70000000000LL);  // far before year 0
  std::string out;
  EXPECT_TRUE(formatRFC3339(t, out));
}

TEST(Times, Durations) {
  struct Case {
    int64_t nanos;
    std::string want;
  } cases[] = {
      {0, "0s"},
      {90 * 1000000000LL, "1m30s"},
      {300 * 1000000000LL, "5m0s"},
      {3600 * 1000000000LL, "1h0m0s"},
      {1500000000LL, "1.5s"},
      {500000000LL, "500ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDuration(c.nanos), c.want);
}

TEST(Control, DropStalePause) {
  const Time now = at(2026, 3, 3, 14, 0, 0);
  struct Case {
    std::optional<Time> pause;
    bool dropped;
  } cases[] = {
      {std::nullopt, false},
      {now, true},                                   // ends exactly now
      {addSeconds(now, -1), true},                   // already past
      {addSeconds(now, 30 * 3600), false},           // exactly 30 hours ahead
      {addNanos(addSeconds(now, 30 * 3600), 1), true},  // later than that by any amount
      {addSeconds(now, 60), false},
  };
  for (const auto& c : cases) {
    Control ctl;
    ctl.On = true;
    ctl.PausedUntil = c.pause;
    EXPECT_EQ(ctl.dropStalePause(now), c.dropped);
    EXPECT_EQ(ctl.PausedUntil.has_value(), c.pause.has_value() && !c.dropped);
  }
}

TEST(Control, PausedAtIsStrictlyBeforeTheEnd) {
  const Time end = at(2026, 3, 3, 15, 0, 0);
  Control c;
  c.PausedUntil = end;
  EXPECT_TRUE(c.pausedAt(addSeconds(end, -1)));
  EXPECT_FALSE(c.pausedAt(end));
}

}  // namespace
}  // namespace gt
