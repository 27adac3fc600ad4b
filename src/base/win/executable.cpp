#include "base/win/executable.h"

#include "base/files.h"
#include "base/win/win.h"

namespace gt::win {

std::string executableFolder() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    if (buf.size() >= 32768) return "";
    buf.resize(buf.size() * 2);
  }
  return parentPath(narrow(buf));
}

}  // namespace gt::win
