#include "disk/chores.h"

#include <algorithm>

#include "base/task.h"

namespace gt {

Chores::Chores(Task& task) : task_(task) {}

Clock& Chores::clock() { return task_.clock(); }

void Chores::every(Duration period, bool atOnce, std::function<void()> job) {
  const Duration now = task_.clock().monotonic();
  jobs_.push_back(Job{period, atOnce ? now : now + period, std::move(job)});
}

Duration Chores::runDue() {
  Clock& clock = task_.clock();
  for (Job& j : jobs_) {
    if (j.next > clock.monotonic()) continue;
    if (task_.stopping()) break;  // a stop asked for during the job before
    j.run();
    const Duration now = clock.monotonic();
    while (j.next <= now) j.next += j.period;
  }
  Duration next = Duration::max();
  for (const Job& j : jobs_) next = std::min(next, j.next);
  return next;
}

void Chores::run() {
  Clock& clock = task_.clock();
  for (;;) {
    const Duration next = runDue();
    if (task_.stopping()) return;
    const Duration now = clock.monotonic();
    const Duration wait = next == Duration::max() ? std::chrono::hours(24) : next - now;
    if (wait > Duration::zero() && !task_.sleep(wait)) return;
    if (task_.stopping()) return;
  }
}

}  // namespace gt
