// The job object that holds the encoder child, so that the system ends the
// child when the program ends, however it ends.
#pragma once

#include <cstdint>

#include "base/win/win.h"

namespace gt {

// A new job whose processes are killed when its last handle closes.
Error newKillOnCloseJob(win::ScopedHandle& job);

// Puts the process into the program's job, made on first need and kept open
// until the program ends. Failures are logged; the child then runs outside
// the job, and the next child tries to make the job again.
void adoptChild(uint32_t pid);

}  // namespace gt
