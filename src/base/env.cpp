#include "base/env.h"

#include <string_view>

namespace gt {

std::string currentUser() { return getEnv("USERNAME"); }

std::string sanitize(const std::string& name) {
  static constexpr std::string_view kForbidden = "<>:\"/\\|?*%";
  std::string out;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos) continue;
    out += c;
  }
  return out.empty() ? "usuario" : out;
}

}  // namespace gt
