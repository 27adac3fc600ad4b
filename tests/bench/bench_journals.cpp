// Benchmark (prints figures, asserts nothing): what the click and typing
// journal's look at the typing (four a second while recording) and the
// activity journal's 1 s pass cost with the real Win32 probes and the real
// mouse watch, as CPU time per hour of recording and allocations, with
// notepad in front; and what a bare wakeup of a task costs.
//
//   wine build/windows/tests/bench/bench_journals.exe
#include "base/win/win.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "journals/activity.h"
#include "journals/probes_windows.h"
#include "base/clock.h"
#include "base/files.h"
#include "journals/input.h"
#include "base/task.h"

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

// The CPU time one wakeup of a task's ticker costs its thread on the real clock.
double wakeupCpu(gt::Duration period, double seconds) {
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
  return cpu.load() / std::max(ticks.load(), 1);
}

// Notepad in front, so that the window pass reads another program's window.
struct Notepad {
  PROCESS_INFORMATION pi{};
  Notepad() {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    wchar_t line[] = L"notepad.exe";
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    WaitForInputIdle(pi.hProcess, 10000);
    for (int i = 0; i < 100; ++i) {
      DWORD pid = 0;
      if (HWND w = GetForegroundWindow()) GetWindowThreadProcessId(w, &pid);
      if (pid == pi.dwProcessId) break;
      Sleep(100);
    }
  }
  ~Notepad() {
    if (pi.hProcess == nullptr) return;
    TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
};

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
  if (const gt::Error e = gt::createDirectories(folder)) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  gt::Clock& clock = gt::systemClock();
  gt::InputProbes& probes = gt::systemProbes();
  Notepad notepad;

  gt::MouseWatchStart watch = probes.watchMouse();
  if (!watch.watch) {
    std::printf("no mouse watch: %s\n", watch.error.message().c_str());
    return 1;
  }
  gt::InputJournal input(folder, "bench", probes, clock);
  input.look(true, *watch.watch);
  const Cost look = measure(20000, [&] { input.look(true, *watch.watch); });
  const Cost idleLook = measure(20000, [&] { input.look(false, *watch.watch); });
  gt::ActivityJournal activity(gt::ActivityLog{folder, "bench"}, clock, probes);
  activity.open();
  activity.pass(true, "");
  const Cost pass = measure(2000, [&] { activity.pass(true, ""); });
  gt::ForegroundWindow front;
  probes.activeWindow(front);

  const double looksPerHour = 3600.0 / 0.25, passesPerHour = 3600.0;
  std::printf("look at the typing while recording (nothing new): %.1f us CPU, %.1f us wall, %.2f allocations\n",
              look.cpuPerCall * 1e6, look.wallPerCall * 1e6, look.allocsPerCall);
  std::printf("look while not recording: %.2f us CPU, %.2f allocations\n", idleLook.cpuPerCall * 1e6,
              idleLook.allocsPerCall);
  std::printf("1 s activity pass while recording (\"%s\" in front, unchanged): %.1f us CPU, %.2f allocations\n",
              front.program.c_str(), pass.cpuPerCall * 1e6, pass.allocsPerCall);
  const double wakeup = wakeupCpu(std::chrono::milliseconds(250), 5);
  std::printf("one wakeup of a task on the real clock: %.1f us CPU of its thread\n", wakeup * 1e6);
  std::printf("per hour of recording, this program's side only: typing looks %.2f s CPU (%.2f s with their wakeups), "
              "activity passes %.2f s CPU (%.2f s with their wakeups)\n",
              look.cpuPerCall * looksPerHour, (look.cpuPerCall + wakeup) * looksPerHour,
              pass.cpuPerCall * passesPerHour, (pass.cpuPerCall + wakeup) * passesPerHour);
  return 0;
}
