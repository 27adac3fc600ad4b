// Child processes: started with their arguments, optionally hidden, with a
// pipe to their standard input and their error output handed to a callback as
// it arrives. One implementation per platform (child_process_windows.cpp,
// child_process_posix.cpp); the encoder run and the device listing reach it through
// ProcessLauncher so that tests can hand in their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace gt {

struct Command {
  std::string program;              // full path; no search along PATH
  std::vector<std::string> args;    // everything after the program
  bool hidden = false;              // no window at all (see hideWindow)
};

// The command started without any window: on Windows its window starts
// hidden and it is created without a console.
Command hideWindow(Command command);

struct ProcessIO {
  // A pipe to the child's standard input; otherwise it reads an empty input.
  bool inputPipe = false;
  // Standard output goes where standard error goes; otherwise it is discarded.
  bool combineOutput = false;
  // Receives the child's standard error (and output when combined) as it
  // arrives, on a reader task of the child. Empty: the error output is discarded.
  std::function<void(std::string_view)> onOutput;
  // On Windows: put the child into the program's kill-on-close job before it
  // runs its first instruction, so that it never outlives the program.
  bool inJob = false;
  // The machine's lowest priority from its start (idle on Windows, nice 19
  // elsewhere): for work done while the person is away, which must never
  // take the processor from anything else.
  bool lowestPriority = false;
  // Called once with the exit status, on the child's reader task, when the
  // child has exited and its output has been read to the end; wait() returns
  // after it. The owner learns of the exit without a task of its own that
  // waits for it.
  std::function<void(int)> onExit;
};

// One started child. The owner calls wait() once; kill() and writeInput() may
// be called from another task meanwhile. Destroying a child that was not
// waited for kills it and waits, so a child never outlives its owner.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual uint32_t pid() const = 0;
  // Writes to the standard input pipe; an error when there is none or the
  // child no longer reads it.
  virtual Error writeInput(std::string_view bytes) = 0;
  // Blocks until the child has exited and its output has been read to the
  // end, and returns its exit status.
  virtual int wait() = 0;
  // Ends the child at once; nothing happens when it has already exited.
  virtual void kill() = 0;
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts the child. A failure to make a pipe or to start the program is
  // returned as the error, and then out stays empty.
  virtual Error start(const Command& command, const ProcessIO& io, std::unique_ptr<ChildProcess>& out) = 0;
};

// The launcher of this platform.
ProcessLauncher& systemLauncher();

}  // namespace gt
