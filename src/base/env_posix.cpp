#include <cstdlib>

#include "base/env.h"

namespace gt {

std::string getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v != nullptr ? v : "";
}

}  // namespace gt
