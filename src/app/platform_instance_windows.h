// One copy of the program per logon.
#pragma once

namespace gt {

// Creates the logon-wide mutex "Local\GravadorTavu"; false when another copy
// (or an earlier call) holds it, or it cannot be made. The handle is kept
// for the life of the process, and the system releases it at the end.
bool acquireSingleInstanceMutex();

}  // namespace gt
