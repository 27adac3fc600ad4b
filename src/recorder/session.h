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
  DisplayOff,    // the screens were turned off (the first step of a modern standby)
  DisplayOn,     // ... and on again
  ScreensChanged,  // a monitor came or went, or a resolution, scale or dock changed
};

// The four independent reasons why the session is away.
struct sessionAway {
  bool locked = false;
  bool disconnected = false;
  bool asleep = false;
  bool displayOff = false;

  bool any() const { return locked || disconnected || asleep || displayOff; }
  // Applies a change; false when it changes nothing (the system may announce
  // the same thing twice, as it does with its two resume events). A change
  // of the screens changes no reason, and is always a change.
  bool apply(SessionChange change);
};

// True for the changes that take the session away.
bool goesAway(SessionChange change);

// The log line for a change: its words ("tela bloqueada"), then ", parando"
// when it stops a running encoder, or ", gravando de novo" when it brings
// recording back; a change of the screens while recording goes on in a new
// file.
std::string sessionLogLine(SessionChange change, bool stopsRecording, bool recordsAgain);

}  // namespace gt
