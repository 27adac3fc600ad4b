// The names the program gives its recordings: "<user> YYYY-MM-DD HH-MM-SS.mkv"
// (the local time its first frame was taken, in whole seconds). Only files
// named so are recordings; any other file in the folder is the person's, and
// nothing that deletes, cuts, counts or erases recordings touches it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/times.h"

namespace gt {

struct RecordingName {
  std::string user;  // all before the day, spaces included ("ana maria")
  std::string day;   // YYYY-MM-DD, a day the calendar has
  int hour = 0, minute = 0, second = 0;

  int secondOfDay() const { return hour * 3600 + minute * 60 + second; }
  // The named moment as local time.
  Time start() const;
};

// The parts of a recording's name, or nullopt for any other name. The
// extension is compared without letter case, as Windows compares names.
std::optional<RecordingName> parseRecordingName(std::string_view name);

}  // namespace gt
