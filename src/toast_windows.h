// Toasts through Windows PowerShell: the program has no binding of its own to
// the notification runtime, so each toast is a short script run by a hidden
// powershell.exe on a task of its own.
#pragma once

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "clock.h"

namespace gt {

class ChildProcess;

// What the owner of a toast's task may do to it while it runs: end its
// PowerShell.
class ToastRun {
 public:
  // Ends the script host now, or as soon as it starts.
  void cancel();
  // For runToast: hands in the child it waits for (null once it ended);
  // false when the toast was cancelled, and then the child is not kept.
  bool attach(ChildProcess* child);

 private:
  std::mutex mu_;
  ChildProcess* child_ = nullptr;
  bool cancelled_ = false;
};

// Runs PowerShell with the toast's script to its end and logs a failure
// ("notificação falhou: ..."). Blocks; ToastTasks is the caller-facing form.
void runToast(const std::string& title, const std::string& body, ToastRun* run = nullptr);

// The toasts' tasks, one per toast. Raising never waits for PowerShell; the
// owner ends them all before what they use (the log) is gone.
class ToastTasks {
 public:
  explicit ToastTasks(Clock& clock) : clock_(clock) {}
  ~ToastTasks() { finish(); }
  ToastTasks(const ToastTasks&) = delete;
  ToastTasks& operator=(const ToastTasks&) = delete;

  // Starts runToast on a task of its own and returns at once.
  void raise(const std::string& title, const std::string& body);
  // Gives the toasts still running up to 3 s to end, then ends their
  // PowerShell, and waits for every task.
  void finish();

 private:
  struct task {
    std::thread thread;
    ToastRun run;
    bool ended = false;  // under mu_
  };
  void joinEnded();

  Clock& clock_;
  std::mutex mu_;
  std::condition_variable ended_;
  std::list<std::unique_ptr<task>> tasks_;
};

inline constexpr Duration kToastEndWait = std::chrono::seconds(3);

}  // namespace gt
