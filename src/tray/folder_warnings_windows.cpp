#include "tray/folder_warnings.h"

#include <windows.h>

#include "base/win/win.h"

namespace gt {

bool cloudSyncedFolder(const std::string& folder) {
  std::wstring path = win::wide(folder);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  // The folder and each one above it, up to the drive or the share: a sync
  // root anywhere above makes the whole tree synced.
  while (path.size() > 2) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      uint32_t tag = 0;
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        WIN32_FIND_DATAW data{};
        const HANDLE find = FindFirstFileW(path.c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
          tag = data.dwReserved0;  // the reparse tag, for a reparse point
          FindClose(find);
        }
      }
      if (cloudAttributes(attributes, tag)) return true;
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash < 2) break;
    path.resize(slash);
  }
  return false;
}

}  // namespace gt
