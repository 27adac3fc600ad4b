#include "tray/folder_warnings.h"

namespace gt {

// No cloud files here.
bool cloudSyncedFolder(const std::string&) { return false; }

}  // namespace gt
