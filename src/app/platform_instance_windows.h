// One copy of the program per logon, and one moment's copy at a time.
#pragma once

namespace gt {

// Creates the logon-wide mutex "Local\GravadorTavu"; false when another copy
// (or an earlier call) holds it, or it cannot be made. The handle is kept
// for the life of the process, and the system releases it at the end.
bool acquireSingleInstanceMutex();

// The same for "Local\GravadorTavuMomento": one copy of a moment at a time.
bool acquireMomentMutex();

}  // namespace gt
