// The two questions the program asks in a message box.
#pragma once

#include <string>

namespace gt {

class Platform;

// 0 start recording, 1 not now (Cancel or closed), 2 the box failed.
int confirmStart(Platform& platform, const std::string& notice);
// True when the person chose to turn recording back on.
bool askTurnOn(Platform& platform, const std::string& reminder);

}  // namespace gt
