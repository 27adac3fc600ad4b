#include "task.h"

namespace gt {

Task::~Task() { stop(); }

void Task::start(std::function<void(Task&)> body) {
  std::lock_guard<std::mutex> owner(threadMu_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;  // stopped before it started: it never runs
  }
  thread_ = std::thread([this, body = std::move(body)] { body(*this); });
}

bool Task::sleep(Duration d) {
  std::unique_lock<std::mutex> lock(mu_);
  if (stopping_) return false;
  return !clock_.waitFor(lock, cv_, d, [this] { return stopping_; });
}

void Task::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  // A second caller waits here until the thread has ended.
  std::lock_guard<std::mutex> owner(threadMu_);
  if (thread_.joinable()) thread_.join();
}

bool Ticker::next() {
  const Duration now = task_.clock().monotonic();
  // Ticks missed while the previous pass ran are dropped.
  while (next_ <= now) next_ += period_;
  if (!task_.sleep(next_ - now)) return false;
  next_ += period_;
  return true;
}

}  // namespace gt
