// The RFC 3339 times of the state files. A text that parses keeps its civil
// date and time and its zone: written again it starts with the same 19
// characters, reads back to the same instant and zone, and is its own
// written form from then on. The day and clock texts of the journals agree
// with it.
#include "fuzz_support.h"
#include "base/times.h"

using namespace gt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::bytesOf(data, size);
  const std::optional<Time> t = parseRFC3339(text);
  if (!t) return 0;
  FUZZ_CHECK(!t->isZero());
  FUZZ_CHECK(t->nanos >= 0 && t->nanos < 1000000000);
  FUZZ_CHECK(t->offsetSeconds > -86400 && t->offsetSeconds < 86400);

  std::string written;
  FUZZ_CHECK(!formatRFC3339(*t, written));
  FUZZ_CHECK(written.compare(0, 19, text, 0, 19) == 0);
  const std::optional<Time> back = parseRFC3339(written);
  FUZZ_CHECK(back && sameInstant(*back, *t) && back->offsetSeconds == t->offsetSeconds);
  std::string again;
  FUZZ_CHECK(!formatRFC3339(*back, again) && again == written);

  FUZZ_CHECK(today(*t) == text.substr(0, 10));
  FUZZ_CHECK(formatClock(*t) == text.substr(11, 8));
  FUZZ_CHECK(formatHourMinute(*t) == text.substr(11, 5));
  FUZZ_CHECK(formatDayMonthHourMinute(*t) == text.substr(8, 2) + "/" + text.substr(5, 2) + " " + text.substr(11, 5));
  return 0;
}
