// Toasts through Windows PowerShell: the program has no binding of its own to
// the notification runtime, so each toast is a short script run by a hidden
// powershell.exe, watched by the reader task of that child alone.
#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "recorder/child_process.h"
#include "base/clock.h"

namespace gt {

// Starts PowerShell with the toast's script and returns; child is set when it
// started. Its end is taken on the child's reader task: a failure is logged
// ("notificação falhou: ..."), then onEnd runs. A failure to start is logged
// here.
void startToast(const std::string& title, const std::string& body, std::unique_ptr<ChildProcess>& child,
                std::function<void()> onEnd);

// startToast, then waits for PowerShell to end.
void runToast(const std::string& title, const std::string& body);

// The toasts whose PowerShell still runs. Raising never waits for PowerShell
// and starts no task of its own; the owner ends them all before what they use
// (the log) is gone.
class ToastTasks {
 public:
  explicit ToastTasks(Clock& clock) : clock_(clock) {}
  ~ToastTasks() { finish(); }
  ToastTasks(const ToastTasks&) = delete;
  ToastTasks& operator=(const ToastTasks&) = delete;

  // Starts the toast and returns at once.
  void raise(const std::string& title, const std::string& body);
  // Gives the toasts still running up to 3 s to end, then ends their
  // PowerShell, and waits until each one's end has been taken.
  void finish();

 private:
  struct toast {
    std::unique_ptr<ChildProcess> child;
    bool ended = false;  // under mu_
  };
  void forgetEnded();

  Clock& clock_;
  std::mutex mu_;
  std::condition_variable ended_;
  std::list<std::unique_ptr<toast>> toasts_;
};

inline constexpr Duration kToastEndWait = std::chrono::seconds(3);

}  // namespace gt
