// Shows a folder in Windows Explorer.
#pragma once

#include <string>

namespace gt {

// How Explorer is started for a folder: the program's full path and the
// command line, the folder made absolute.
struct ExplorerCommand {
  std::string program;
  std::string line;
};
ExplorerCommand explorerCommand(const std::string& folder);

// Starts Explorer on the folder and does not wait for it; a failure to start
// it goes untold, as the shell's own folder links do.
void openInExplorer(const std::string& folder);

}  // namespace gt
