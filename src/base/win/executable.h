// The program's own executable file.
#pragma once

#include <string>

namespace gt::win {

// The folder of the running executable, without a trailing separator; empty
// when it cannot be found.
std::string executableFolder();

}  // namespace gt::win
