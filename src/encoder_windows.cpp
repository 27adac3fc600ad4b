// The newest recording on Windows. The names come from a listing, but each
// time is read by path: NTFS updates the times in a listing only when the
// writer closes the file, so the file being recorded would look stalled.
#include "win_windows.h"

#include <string>

#include "encoder.h"
#include "files.h"

namespace gt {

namespace {

struct findOwner {
  HANDLE h;
  ~findOwner() {
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};

Time fromFileTime(const FILETIME& ft) {
  // 100 ns units since 1601-01-01 UTC.
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  const int64_t sinceUnix = static_cast<int64_t>(ticks) - 116444736000000000LL;
  int64_t seconds = sinceUnix / 10000000;
  int64_t rest = sinceUnix % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return localTime(seconds, static_cast<int32_t>(rest * 100));
}

}  // namespace

Time lastWrite(const std::string& folder) {
  Time newest;
  WIN32_FIND_DATAW data;
  findOwner find{FindFirstFileW(win::wide(joinPath(folder, "*.mkv")).c_str(), &data)};
  if (find.h == INVALID_HANDLE_VALUE) return newest;  // no recording, or no folder
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring path = win::wide(joinPath(folder, win::narrow(data.cFileName)));
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) continue;
    const Time t = fromFileTime(attributes.ftLastWriteTime);
    if (newest.isZero() || before(newest, t)) newest = t;
  } while (FindNextFileW(find.h, &data));
  return newest;
}

}  // namespace gt
