#include "base/recording_name.h"

#include "base/days.h"

namespace gt {

namespace {

bool twoDigits(std::string_view s, size_t at, int& out) {
  if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  out = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

bool endsInMkv(std::string_view name) {
  static constexpr char kExtension[] = ".mkv";
  constexpr size_t n = sizeof kExtension - 1;
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

}  // namespace

Time RecordingName::start() const {
  const int year = std::stoi(day.substr(0, 4)), month = std::stoi(day.substr(5, 2)), d = std::stoi(day.substr(8, 2));
  return fromLocalCivil(year, month, d, hour, minute, second);
}

std::optional<RecordingName> parseRecordingName(std::string_view name) {
  // " YYYY-MM-DD HH-MM-SS.mkv" at the end, after a user of one character or more.
  constexpr size_t kStamp = 20, kExt = 4;
  if (name.size() < 1 + kStamp + kExt || !endsInMkv(name)) return std::nullopt;
  const size_t at = name.size() - kExt - kStamp;  // the space before the day
  const std::string_view stamp = name.substr(at, kStamp);
  if (stamp[0] != ' ' || stamp[11] != ' ' || stamp[14] != '-' || stamp[17] != '-') return std::nullopt;
  RecordingName out;
  out.day = std::string(stamp.substr(1, 10));
  if (!isDay(out.day)) return std::nullopt;
  if (!twoDigits(stamp, 12, out.hour) || !twoDigits(stamp, 15, out.minute) || !twoDigits(stamp, 18, out.second)) {
    return std::nullopt;
  }
  if (out.hour > 23 || out.minute > 59 || out.second > 60) return std::nullopt;
  out.user = std::string(name.substr(0, at));
  return out;
}

}  // namespace gt
