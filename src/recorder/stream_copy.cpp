#include "recorder/stream_copy.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "recorder/encoder.h"

namespace gt {

Error runStreamCopy(ProcessLauncher& launcher, Clock& clock, Command command, Duration limit) {
  auto tail = std::make_shared<tailBuffer>(2000);
  ProcessIO io;
  io.inJob = true;  // a copy that hangs goes with the program
  io.onOutput = [tail](std::string_view bytes) { tail->Write(bytes); };
  std::mutex mu;
  std::condition_variable cv;
  bool exited = false;
  int status = 0;
  io.onExit = [&](int s) {
    {
      std::lock_guard<std::mutex> lock(mu);
      exited = true;
      status = s;
    }
    cv.notify_all();
  };
  std::unique_ptr<ChildProcess> child;
  if (Error e = launcher.start(hideWindow(std::move(command)), io, child)) return e;
  bool inTime = false;
  {
    std::unique_lock<std::mutex> lock(mu);
    inTime = clock.waitFor(lock, cv, limit, [&] { return exited; });
  }
  if (!inTime) child->kill();
  child->wait();  // the exit callback has run by then
  if (!inTime) return Error("o codificador passou de " + formatDuration(limit.count()) + " e foi parado");
  if (status != 0) return Error("exit status " + std::to_string(static_cast<uint32_t>(status)) + ": " + tail->String());
  return Error();
}

}  // namespace gt
