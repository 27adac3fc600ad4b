#include "base/log.h"

#include <cstdio>
#include <mutex>

#include "base/clock.h"
#include "base/files.h"
#include "base/utf.h"

namespace gt {

namespace {

constexpr uint64_t kLogSetAsideBytes = 2097152;

struct LogState {
  std::mutex mu;
  AppendFile file;
  std::function<void(const std::string&)> sink;
  Clock* clock = nullptr;
};

LogState& state() {
  static LogState s;
  return s;
}

}  // namespace

void setupLog(const std::string& path) {
  if (auto size = fileSize(path); size && *size > kLogSetAsideBytes) {
    (void)renameReplace(path, path + ".1");  // a failed rename is ignored: the log grows on
  }
  openLog(path);
}

void openLog(const std::string& path) {
  AppendFile file;
  if (AppendFile::open(path, file)) return;
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.file = std::move(file);
}

void logLine(const std::string& message) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  Clock& clock = s.clock != nullptr ? *s.clock : systemClock();
  std::string line = formatLogStamp(clock.now()) + " " + message;
  if (line.empty() || line.back() != '\n') line += '\n';
  if (s.sink) {
    s.sink(line);
  } else if (s.file.isOpen()) {
    (void)s.file.write(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

void closeLog() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.file = AppendFile();
}

void setLogSink(std::function<void(const std::string&)> sink) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.sink = std::move(sink);
}

void setLogClock(Clock* clock) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.clock = clock;
}

std::string quoted(const std::string& in) {
  const std::string s = toValidUtf8(in);
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\x{:02x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace gt
