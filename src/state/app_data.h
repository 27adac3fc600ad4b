// The application data folder, where config.json, estado.json and the log
// live.
#pragma once

#include <string>

namespace gt {

// LOCALAPPDATA joined with "GravadorTavu".
std::string appDataDir();

}  // namespace gt
