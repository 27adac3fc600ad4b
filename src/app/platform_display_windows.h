// The desktop that takes the input, and the changes of the screens that the
// system announces to the program's window.
#pragma once

namespace gt {

// False while the input desktop is another than this thread's: Winlogon's
// secure desktop (a UAC prompt, Ctrl+Alt+Del, a lock screen), which a
// program of the person's may not even open. True when it cannot be told.
bool inputDesktopIsOurs();

}  // namespace gt
