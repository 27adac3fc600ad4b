#include "state/app_data.h"

#include "base/env.h"
#include "base/files.h"

namespace gt {

std::string appDataDir() { return joinPath(getEnv("LOCALAPPDATA"), "GravadorTavu"); }

}  // namespace gt
