// The daily reminder's question while recording is off, in a message box.
#pragma once

#include <string>

namespace gt {

class Desktop;

// True when the person chose to turn recording back on.
bool askTurnOn(Desktop& desktop, const std::string& reminder);

}  // namespace gt
