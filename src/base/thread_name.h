// Names the calling thread, so that a debugger, a profiler or the benchmark
// can tell the program's tasks apart. Best effort: nothing happens where the
// system cannot name threads.
#pragma once

namespace gt {

// Keep names under 16 bytes: Linux (and so Wine) cuts them there.
void nameThisThread(const char* name);

}  // namespace gt
