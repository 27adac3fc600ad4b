// The program's log: one line per message, "YYYY/MM/DD HH:MM:SS message",
// written whole under a lock so that lines of different tasks never mix.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace gt {

class Clock;

// Sets the log aside when it is larger than 2 MiB, then opens it for
// appending and sends every later line there. When the file cannot be opened
// the lines keep going to the standard error stream.
void setupLog(const std::string& path);
// Opens the log for appending as it is, never setting it aside: for a second
// process beside the running program.
void openLog(const std::string& path);

// Writes one message; a line feed is added when it does not end with one.
void logLine(const std::string& message);

template <typename... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
  logLine(fmt::format(format, std::forward<Args>(args)...));
}

// Closes the log file; later lines go to the standard error stream.
void closeLog();

// For tests: every whole line (prefix included) goes to the sink instead of
// the file; an empty function restores the normal destination.
void setLogSink(std::function<void(const std::string&)> sink);
// For tests: the clock that stamps the lines (the system clock by default).
void setLogClock(Clock* clock);

// Quoted as a string with backslash escapes, as the log's %q form.
std::string quoted(const std::string& s);

}  // namespace gt
