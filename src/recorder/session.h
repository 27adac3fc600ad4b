// Whether this logon session can be recorded at all: its screen is locked, it
// is disconnected from its console or remote connection, or the machine is
// asleep. None of these is a failure of the recording; it stops cleanly and
// comes back as soon as the session does.
#pragma once

#include <string>

namespace gt {

// The changes the system announces to the program's window.
enum class SessionChange {
  Locked,        // the screen was locked
  Unlocked,      // ... and unlocked
  Disconnected,  // the session left its console or remote connection
  Connected,     // ... and was connected again
  Suspending,    // the machine is about to sleep
  Resumed,       // ... and woke up
};

// The three independent reasons why the session is away.
struct sessionAway {
  bool locked = false;
  bool disconnected = false;
  bool asleep = false;

  bool any() const { return locked || disconnected || asleep; }
  // Applies a change; false when it changes nothing (the system may announce
  // the same thing twice, as it does with its two resume events).
  bool apply(SessionChange change);
};

// True for the changes that take the session away.
bool goesAway(SessionChange change);

// The log line for a change: its words ("tela bloqueada"), then ", parando"
// when it stops a running encoder, or ", gravando de novo" when it brings
// recording back.
std::string sessionLogLine(SessionChange change, bool stopsRecording, bool recordsAgain);

}  // namespace gt
