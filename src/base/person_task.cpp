#include "base/person_task.h"

namespace gt {

struct PersonTask::Turn::shared {
  std::mutex mu;
  bool busy = false;
  bool ending = false;
  bool waiting = false;  // for the person
};

std::shared_ptr<PersonTask::Turn::shared> PersonTask::makeShared() { return std::make_shared<Turn::shared>(); }

bool PersonTask::Turn::waitForPerson(const std::function<void()>& wait) {
  {
    std::lock_guard<std::mutex> lock(s_->mu);
    if (s_->ending) return false;
    s_->waiting = true;
  }
  wait();
  std::lock_guard<std::mutex> lock(s_->mu);
  s_->waiting = false;
  return !s_->ending;
}

bool PersonTask::start(std::function<void(Turn&)> body) {
  {
    std::lock_guard<std::mutex> lock(s_->mu);
    if (s_->busy || s_->ending) return false;
    s_->busy = true;
  }
  if (thread_.joinable()) thread_.join();  // the previous body has returned
  thread_ = std::thread([s = s_, body = std::move(body)] {
    Turn turn(s);
    body(turn);
    std::lock_guard<std::mutex> lock(s->mu);
    s->busy = false;
  });
  return true;
}

void PersonTask::wait() {
  if (thread_.joinable()) thread_.join();
}

void PersonTask::end() {
  if (!thread_.joinable()) {
    std::lock_guard<std::mutex> lock(s_->mu);
    s_->ending = true;
    return;
  }
  bool waiting;
  {
    std::lock_guard<std::mutex> lock(s_->mu);
    s_->ending = true;
    waiting = s_->waiting;
  }
  if (waiting) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

}  // namespace gt
