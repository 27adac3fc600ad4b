// Benchmark (prints figures, asserts nothing): what the click and typing
// journal's 30 ms sample and the activity journal's 1 s pass cost with the
// real Win32 probes, as CPU time per hour of recording, allocations per
// second, and the wakeups per second of the tasks on the real clock.
//
//   wine build/windows/tests/bench/bench_journals.exe
#include "win_windows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "activity.h"
#include "activity_windows.h"
#include "clock.h"
#include "files.h"
#include "input.h"
#include "task.h"

namespace {

std::atomic<uint64_t> allocations{0};

double threadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto value = [](const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return static_cast<double>(value(kernel) + value(user)) / 1e7;
}

struct Cost {
  double cpuPerCall;   // seconds
  double wallPerCall;  // seconds
  double allocsPerCall;
};

template <typename F>
Cost measure(int calls, F&& call) {
  const uint64_t a0 = allocations.load();
  const double c0 = threadCpuSeconds();
  const auto w0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) call();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  return Cost{(threadCpuSeconds() - c0) / calls, wall / calls,
              static_cast<double>(allocations.load() - a0) / calls};
}

// Ticks of a task's ticker on the real clock in a few seconds, and the CPU
// time its thread spent waking up.
struct Wakeups {
  int ticks;
  double cpuSeconds;
};
Wakeups ticksIn(gt::Duration period, double seconds) {
  std::atomic<int> ticks{0};
  std::atomic<double> cpu{0};
  {
    gt::Task task(gt::systemClock());
    task.start([&](gt::Task& t) {
      const double c0 = threadCpuSeconds();
      gt::Ticker ticker(t, period);
      while (ticker.next()) ++ticks;
      cpu = threadCpuSeconds() - c0;
    });
    Sleep(static_cast<DWORD>(seconds * 1000));
  }
  return Wakeups{ticks.load(), cpu.load()};
}

}  // namespace

void* operator new(size_t n) {
  ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int main() {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string folder = gt::joinPath(tmp, "gravador-bench-journals");
  gt::createDirectories(folder);
  gt::Clock& clock = gt::systemClock();
  gt::InputProbes& probes = gt::systemProbes();

  gt::InputJournal input(folder, "bench", probes);
  const Cost sample = measure(20000, [&] { input.sample(clock.now(), clock.monotonic(), true); });
  const Cost idleSample = measure(20000, [&] { input.sample(clock.now(), clock.monotonic(), false); });
  gt::ActivityJournal activity(gt::ActivityLog{folder, "bench"}, clock, probes);
  activity.open();
  const Cost pass = measure(2000, [&] { activity.pass(true, ""); });

  const double samplesPerHour = 3600.0 / 0.030, passesPerHour = 3600.0;
  std::printf("30 ms sample while recording: %.1f us CPU, %.1f us wall, %.2f allocations per sample\n",
              sample.cpuPerCall * 1e6, sample.wallPerCall * 1e6, sample.allocsPerCall);
  std::printf("30 ms sample while not recording: %.2f us CPU, %.2f allocations per sample\n",
              idleSample.cpuPerCall * 1e6, idleSample.allocsPerCall);
  std::printf("1 s activity pass while recording (window unchanged): %.1f us CPU, %.1f allocations per pass\n",
              pass.cpuPerCall * 1e6, pass.allocsPerCall);
  std::printf("per hour of recording: sampling %.2f s CPU, activity journal %.2f s CPU\n",
              sample.cpuPerCall * samplesPerHour, pass.cpuPerCall * passesPerHour);
  std::printf("allocations per second: sampling %.1f, activity journal %.1f\n", sample.allocsPerCall / 0.030,
              pass.allocsPerCall);
  const Wakeups sampler = ticksIn(std::chrono::milliseconds(30), 5.5);
  const Wakeups journal = ticksIn(std::chrono::seconds(1), 5.5);
  std::printf("wakeups on the real clock in 5.5 s: 30 ms sampler %d (%.1f us CPU each), 1 s ticker %d\n",
              sampler.ticks, sampler.cpuSeconds * 1e6 / std::max(sampler.ticks, 1), journal.ticks);
  return 0;
}
