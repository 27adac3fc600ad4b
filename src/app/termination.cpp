#include "app/termination.h"

namespace gt {

void TerminationTask::set(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mu_);
  handler_ = std::move(handler);
  if (requested_) startLocked();
}

void TerminationTask::request() {
  std::lock_guard<std::mutex> lock(mu_);
  requested_ = true;
  startLocked();
}

void TerminationTask::end() {
  std::thread started;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ended_ = true;
    started.swap(thread_);
  }
  if (started.joinable()) started.join();
}

void TerminationTask::startLocked() {
  if (started_ || ended_ || !handler_) return;
  started_ = true;
  thread_ = std::thread(handler_);
}

}  // namespace gt
