// The job object that holds the program's children (the encoder, its device
// listing, the report's pictures, the cut), so that the system ends them when
// the program ends, however it ends.
#pragma once

#include "base/win/win.h"

namespace gt {

// A new job whose processes are killed when its last handle closes.
Error newKillOnCloseJob(win::ScopedHandle& job);

// The program's kill-on-close job, made on first need and kept open until the
// program ends (the system then closes it and ends every process in it). Null
// when it cannot be made; that is logged, and the next call tries again.
// Any thread.
HANDLE programJob();

// Puts an existing process (opened with PROCESS_SET_QUOTA and
// PROCESS_TERMINATE) into the program's job.
Error joinProgramJob(HANDLE process);

}  // namespace gt
