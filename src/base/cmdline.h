// Windows command lines: each argument quoted so that CommandLineToArgvW (and
// the C runtime) give it back unchanged, whatever it holds.
#pragma once

#include <string>
#include <vector>

namespace gt {

// In double quotes when it needs them, or always.
std::string quoteArgument(const std::string& arg, bool always = false);
std::string buildCommandLine(const std::vector<std::string>& args);

// Explorer's command line for showing a folder. Explorer reads its own command
// line: outside quotes a comma separates its switches, so the folder is always
// one quoted argument.
std::string explorerCommandLine(const std::string& explorer, const std::string& folder);

}  // namespace gt
