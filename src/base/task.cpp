#include "base/task.h"

#include "base/thread_name.h"

namespace gt {

Task::~Task() { stop(); }

void Task::start(std::function<void(Task&)> body, const char* name) {
  std::lock_guard<std::mutex> owner(threadMu_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;  // stopped before it started: it never runs
  }
  thread_ = std::thread([this, name, body = std::move(body)] {
    if (name != nullptr) nameThisThread(name);
    body(*this);
  });
}

bool Task::sleep(Duration d) {
  std::unique_lock<std::mutex> lock(mu_);
  ++sleeps_;
  cv_.notify_all();  // for passNow
  if (stopping_) return false;
  if (!woken_) {
    betweenPasses_ = true;
    clock_.waitFor(lock, cv_, d, [this] { return stopping_ || woken_; });
    betweenPasses_ = false;
  }
  woken_ = false;
  return !stopping_;
}

bool Task::passNow(Duration d) {
  std::unique_lock<std::mutex> lock(mu_);
  if (stopping_) return false;
  // A pass under way may have looked before the caller's change: the one
  // after it counts.
  const uint64_t ended = sleeps_ + (betweenPasses_ ? 1 : 2);
  woken_ = true;
  if (interrupt_) interrupt_();
  cv_.notify_all();
  return clock_.waitFor(lock, cv_, d, [&] { return stopping_ || sleeps_ >= ended; }) && !stopping_;
}

void Task::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
    if (interrupt_) interrupt_();
  }
  cv_.notify_all();
  // A second caller waits here until the thread has ended.
  std::lock_guard<std::mutex> owner(threadMu_);
  if (thread_.joinable()) thread_.join();
}

bool Task::stopping() {
  std::lock_guard<std::mutex> lock(mu_);
  return stopping_;
}

void Task::setInterrupt(std::function<void()> interrupt) {
  std::lock_guard<std::mutex> lock(mu_);
  interrupt_ = std::move(interrupt);
  if (stopping_ && interrupt_) interrupt_();
}

bool Task::passWanted() {
  std::lock_guard<std::mutex> lock(mu_);
  return woken_;
}

void Task::beginPass() {
  std::lock_guard<std::mutex> lock(mu_);
  woken_ = false;
  betweenPasses_ = false;
}

void Task::endPass() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++sleeps_;
    betweenPasses_ = true;
  }
  cv_.notify_all();  // for passNow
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
