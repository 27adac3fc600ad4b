// The program's jobs that come round on a period (the disk check, the
// coverage minute, the daily report's watch) on one task: each its own
// period, one thread for all. The task may have work of its own: it then
// calls runDue between its own and sleeps no longer than it says.
#pragma once

#include <functional>
#include <vector>

#include "base/clock.h"

namespace gt {

class Task;

class Chores {
 public:
  explicit Chores(Task& task);
  Chores(const Chores&) = delete;
  Chores& operator=(const Chores&) = delete;

  // A job at start + k × period, from k = 0 when atOnce, else from k = 1
  // (start: when it is added). A turn that comes while another job runs is
  // taken once that one ends; turns missed meanwhile are dropped, not made up.
  void every(Duration period, bool atOnce, std::function<void()> job);
  // Runs the jobs as they come due until the task is asked to stop.
  void run();
  // Runs each job that is due now, once, unless the task is asked to stop;
  // returns when the next one is due (Duration::max() with none).
  Duration runDue();
  Clock& clock();

 private:
  struct Job {
    Duration period;
    Duration next;
    std::function<void()> run;
  };
  Task& task_;
  std::vector<Job> jobs_;
};

}  // namespace gt
