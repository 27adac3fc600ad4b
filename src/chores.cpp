#include "chores.h"

#include <algorithm>

#include "task.h"

namespace gt {

Chores::Chores(Task& task) : task_(task) {}

Clock& Chores::clock() { return task_.clock(); }

void Chores::every(Duration period, bool atOnce, std::function<void()> job) {
  const Duration now = task_.clock().monotonic();
  jobs_.push_back(Job{period, atOnce ? now : now + period, std::move(job)});
}

void Chores::run() {
  Clock& clock = task_.clock();
  for (;;) {
    for (Job& j : jobs_) {
      if (j.next > clock.monotonic()) continue;
      if (task_.stopping()) return;  // a stop asked for during the job before
      j.run();
      const Duration now = clock.monotonic();
      while (j.next <= now) j.next += j.period;
    }
    if (jobs_.empty()) {
      if (!task_.sleep(std::chrono::hours(24))) return;
      continue;
    }
    Duration next = jobs_.front().next;
    for (const Job& j : jobs_) next = std::min(next, j.next);
    const Duration now = clock.monotonic();
    if (next > now && !task_.sleep(next - now)) return;
    if (task_.stopping()) return;
  }
}

}  // namespace gt
