// COM on the calling thread, for as long as the object lives. ole32 is
// loaded on first use and not at the program's start: it and what it loads
// cost some 0.7 MiB in every process that imports it, for the few calls
// (opening a page in the browser, the shell's dialogs) that want it.
#pragma once

namespace gt::win {

class ComForThisThread {
 public:
  ComForThisThread();
  ~ComForThisThread();
  ComForThisThread(const ComForThisThread&) = delete;
  ComForThisThread& operator=(const ComForThisThread&) = delete;

  // Whether this object joined the thread to a single-threaded apartment
  // (and so leaves it when it ends).
  bool initialised() const { return initialised_; }

 private:
  bool initialised_ = false;
};

}  // namespace gt::win
