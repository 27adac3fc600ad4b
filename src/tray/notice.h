// The consent notice shown at start.
#pragma once

#include <string>

#include "state/settings.h"

namespace gt {

std::string describeScreens(int monitors);
std::string idleText(const Settings& settings);
std::string screenTextText(const Settings& settings);
std::string startNotice(const Settings& settings, int monitors);

}  // namespace gt
