// "gravador-tavu.exe --momento <link>": what Windows runs when a page's
// gravador-tavu: link is clicked. It copies the recording from the link's
// second on (recorder/moment.h) and opens the copy with the default player.
// It shows no window, takes no single-instance lock and touches no state
// file, so it runs beside a running copy of the program. Any web page can
// start such a link: everything but an existing recording of the configured
// folder and a second within it writes one log line and does nothing else.
// One copy is made at a time in the logon.
#pragma once

#include <string>
#include <vector>

#include "base/clock.h"

namespace gt {

class Platform;
class ProcessLauncher;

// args are those after "--momento": the link alone. The folder is the one
// of the settings file at settingsPath; ffmpeg the encoder that copies.
// 0 when the copy was handed to the player, else 1 and one log line.
int openMoment(const std::vector<std::string>& args, Platform& platform, Clock& clock, ProcessLauncher& launcher,
               const std::string& ffmpeg, const std::string& settingsPath);

}  // namespace gt
