// What the benchmarks that print memory and write journals share.
#pragma once

#ifdef _WIN32
#include "base/win/win.h"

#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <string>

#include <fmt/format.h>

namespace gt::bench {

// The process's peak memory so far, in MiB.
inline double peakMiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return 0;
  return static_cast<double>(pmc.PeakWorkingSetSize) / (1 << 20);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
#endif
}

// A journal's clock text for a second of the day.
inline std::string stamp(int s) { return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60); }

}  // namespace gt::bench
