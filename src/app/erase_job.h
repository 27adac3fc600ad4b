// One erase of the person's files as a whole: the range, the user and the
// folders it covers, written down (the intent, "apagando.json" beside the
// settings) before any file changes and removed once everything is done, so
// that an erase cut short by a crash or a forced end is finished at the next
// start. Each step is one that can be taken again: a recording of the range
// already removed is not there, one cut back already runs no longer into it,
// a journal rewritten has no line of it left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/times.h"
#include "recorder/erase.h"

namespace gt {

class ProcessLauncher;

struct EraseJob {
  EraseChoice choice = EraseChoice::Last15Minutes;
  Time from, to;
  std::string user;
  std::vector<std::string> folders;  // the folder in use first
};

// The intent's text, and the job back from it (nullopt when it is not one).
std::string eraseJobText(const EraseJob& job);
std::optional<EraseJob> parseEraseJob(const std::string& text);

// What the job did to the files of all its folders.
struct ErasedFiles {
  RecordingsErased recordings;
  Error journals;  // the first failure
};

// The recordings (through launcher's encoder for the cuts; without one none
// is cut) and both journals of the range, in every folder of the job. A
// folder that cannot be opened is a failure, never taken for an empty one.
ErasedFiles eraseJobFiles(const EraseJob& job, ProcessLauncher* launcher, Clock& clock, const std::string& ffmpeg);

}  // namespace gt
