// The control state file. A file that loads is written again by the
// program's own writer into bytes that load to the same state (times to the
// same instant in the same zone), and writing that state once more gives the
// same bytes. A file that does not load gives the empty state. The pause
// rules applied to whatever was loaded leave either no pause or one that
// ends within the next 30 hours.
#include "state/control.h"
#include "base/files.h"
#include "fuzz_support.h"

using namespace gt;

namespace {

bool sameTime(const std::optional<Time>& a, const std::optional<Time>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return sameInstant(*a, *b) && a->offsetSeconds == b->offsetSeconds && !a->isZero() && !b->isZero();
}

bool sameState(const Control& a, const Control& b) {
  return a.On == b.On && a.RemindedOn == b.RemindedOn && sameTime(a.PausedUntil, b.PausedUntil) &&
         sameTime(a.OffSince, b.OffSince);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::bytesOf(data, size);
  const std::string path = joinPath(fuzz::scratchFolder(), "estado.json");
  fuzz::writePlain(path, bytes);

  const LoadedControl loaded = loadControl(path);
  FUZZ_CHECK(fuzz::readPlain(path) == bytes);
  if (!loaded.readable) {
    FUZZ_CHECK(sameState(loaded.control, Control{}));
    return 0;
  }

  // Every time that reads is a four-digit year in its own zone, so it can
  // always be written again.
  std::string saved;
  FUZZ_CHECK(!encodeControl(loaded.control, saved));
  fuzz::writePlain(path, saved);
  const LoadedControl again = loadControl(path);
  FUZZ_CHECK(again.readable);
  FUZZ_CHECK(sameState(again.control, loaded.control));
  std::string savedAgain;
  FUZZ_CHECK(!encodeControl(again.control, savedAgain));
  FUZZ_CHECK(savedAgain == saved);

  // The Recorder's look at a loaded pause, at a fixed moment.
  const Time now = localTime(1700000000);
  Control c = loaded.control;
  c.dropStalePause(now);
  if (c.PausedUntil) {
    FUZZ_CHECK(before(now, *c.PausedUntil));
    FUZZ_CHECK(diffNanos(*c.PausedUntil, now) <= int64_t{30} * 3600 * 1000000000);
    FUZZ_CHECK(c.pausedAt(now).has_value());
  }
  return 0;
}
