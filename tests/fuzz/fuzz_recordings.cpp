// The readers of what a recordings folder holds: a file's name, taken for a
// recording's or not, and a Matroska file's length. The input is the bytes
// of one file, and also its name.
//
// Properties: a name taken for a recording is rebuilt from its parts (user,
// day, time, the extension as it was written); the length, when there is
// one, is zero or more and the same when read again.
#include <cstdio>

#include "base/files.h"
#include "base/recording_name.h"
#include "fuzz_support.h"
#include "recorder/matroska.h"

using namespace gt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (const std::optional<RecordingName> name = parseRecordingName(bytes)) {
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d-%02d-%02d", name->hour, name->minute, name->second);
    FUZZ_CHECK(!name->user.empty());
    FUZZ_CHECK(name->user + " " + name->day + " " + clock + bytes.substr(bytes.size() - 4) == bytes);
  }
  const std::string path = joinPath(fuzz::scratchFolder(), "ana 2026-03-03 09-00-00.mkv");
  fuzz::writePlain(path, bytes);
  const std::optional<Duration> length = recordingLength(path);
  if (length) FUZZ_CHECK(length->count() >= 0);
  FUZZ_CHECK(recordingLength(path) == length);
  return 0;
}
