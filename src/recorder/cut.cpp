#include "recorder/cut.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "base/files.h"
#include "recorder/encoder.h"

namespace gt {

namespace {

bool digits(const std::string& s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// The length as the encoder's -t takes it: seconds with milliseconds, rounded
// down, so that the cut never keeps more than asked.
std::string secondsText(Duration keep) {
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(keep).count();
  return fmt::format("{}.{:03}", ms / 1000, ms % 1000);
}

}  // namespace

Error cutRecording(ProcessLauncher& launcher, Clock& clock, const std::string& ffmpeg, const std::string& file,
                   Duration keep, Duration limit) {
  if (keep < std::chrono::milliseconds(1)) return removeFile(file);
  const std::string copy = file + kCutSuffix;
  (void)removeFile(copy);  // a copy left by an earlier cut that was ended

  auto tail = std::make_shared<tailBuffer>(2000);
  ProcessIO io;
  io.inJob = true;  // a cut that hangs goes with the program
  io.onOutput = [tail](std::string_view bytes) { tail->Write(bytes); };
  std::mutex mu;
  std::condition_variable cv;
  bool exited = false;
  int status = 0;
  io.onExit = [&](int s) {
    {
      std::lock_guard<std::mutex> lock(mu);
      exited = true;
      status = s;
    }
    cv.notify_all();
  };
  // Every stream as it is, up to the length: a packet that starts at or after
  // it is dropped. The formats are named: the copy's name does not tell its
  // own, and a file in the folder that only looks like a recording (a
  // playlist named .mkv) must not make the encoder read other files into it.
  const Command command = hideWindow(Command{ffmpeg,
                                             {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                              "matroska", "-protocol_whitelist", "file", "-i", file,
                                              "-map", "0", "-c", "copy", "-t", secondsText(keep), "-f", "matroska",
                                              copy},
                                             false});
  std::unique_ptr<ChildProcess> child;
  if (Error e = launcher.start(command, io, child)) return e;
  bool inTime = false;
  {
    std::unique_lock<std::mutex> lock(mu);
    inTime = clock.waitFor(lock, cv, limit, [&] { return exited; });
  }
  if (!inTime) child->kill();
  child->wait();  // the exit callback has run by then

  Error failure;
  if (!inTime) {
    failure = Error("o codificador passou de " + formatDuration(limit.count()) + " e foi parado");
  } else if (status != 0) {
    failure = Error("exit status " + std::to_string(static_cast<uint32_t>(status)) + ": " + tail->String());
  } else if (fileSize(copy).value_or(0) == 0) {
    failure = Error("a cópia saiu vazia");
  }
  if (failure) {
    (void)removeFile(copy);
    return failure;
  }
  if (Error e = renameReplace(copy, file)) {
    (void)removeFile(copy);
    return e;
  }
  return Error();
}

std::optional<Time> recordingNamedAt(const std::string& file) {
  // "YYYY-MM-DD HH-MM-SS.mkv" at the end, after a space.
  constexpr size_t kStamp = 19, kExt = 4;
  if (file.size() < kStamp + kExt + 1) return std::nullopt;
  if (!isRecordingName(file)) return std::nullopt;
  const size_t at = file.size() - kExt - kStamp;
  if (file[at - 1] != ' ') return std::nullopt;
  int y, mo, d, h, mi, s;
  if (!digits(file, at, 4, y) || file[at + 4] != '-' || !digits(file, at + 5, 2, mo) || file[at + 7] != '-' ||
      !digits(file, at + 8, 2, d) || file[at + 10] != ' ' || !digits(file, at + 11, 2, h) || file[at + 13] != '-' ||
      !digits(file, at + 14, 2, mi) || file[at + 16] != '-' || !digits(file, at + 17, 2, s)) {
    return std::nullopt;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  return fromLocalCivil(y, mo, d, h, mi, s);
}

Duration keepUntil(const Time& named, const Time& moment, int64_t framesPerSecond) {
  const Duration frame = std::chrono::nanoseconds(1000000000LL / std::max<int64_t>(framesPerSecond, 1));
  const Time firstFrameAtLatest = addSeconds(named, 1);
  return Duration(diffNanos(moment, firstFrameAtLatest)) - frame;
}

}  // namespace gt
