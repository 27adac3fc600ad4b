#include "tray/search_window.h"

#include "base/log.h"

namespace gt {

// Only the Windows program has a tray and windows; the native tool searches
// from its command line.
std::optional<std::string> askSearchText() {
  logLine("a janela de procura só existe no Windows");
  return std::nullopt;
}

}  // namespace gt
