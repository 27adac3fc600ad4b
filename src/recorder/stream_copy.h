// One short run of the bundled encoder that copies streams from one file to
// another (a cut, a moment's copy), to its end.
#pragma once

#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "recorder/child_process.h"

namespace gt {

// Runs `command` (hidden, in the kill-on-close job, its error output kept)
// and waits for it, ending it once `limit` has passed. The error says why
// the run failed: the child could not start, it was ended after the limit
// ("o codificador passou de 1m0s e foi parado"), or it exited with another
// status than 0 ("exit status N: " and the end of its error output).
Error runStreamCopy(ProcessLauncher& launcher, Clock& clock, Command command, Duration limit);

}  // namespace gt
