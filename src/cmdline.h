// Windows command lines: each argument quoted so that CommandLineToArgvW (and
// the C runtime) give it back unchanged, whatever it holds.
#pragma once

#include <string>
#include <vector>

namespace gt {

std::string quoteArgument(const std::string& arg);
std::string buildCommandLine(const std::vector<std::string>& args);

}  // namespace gt
