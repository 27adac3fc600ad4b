// The task that answers a request to terminate: started only when the first
// request comes, so that no task waits for one all the time.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace gt {

class TerminationTask {
 public:
  TerminationTask() = default;
  ~TerminationTask() { end(); }
  TerminationTask(const TerminationTask&) = delete;
  TerminationTask& operator=(const TerminationTask&) = delete;

  // The handler; when a request came before, it starts now.
  void set(std::function<void()> handler);
  // A request: the first one starts the handler on a task of its own, once a
  // handler is set; later ones change nothing.
  void request();
  // After this the handler never starts, and one that started has ended.
  // Not from the handler itself.
  void end();

 private:
  void startLocked();

  std::mutex mu_;
  std::function<void()> handler_;
  bool requested_ = false;
  bool started_ = false;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace gt
