#include "base/files.h"

namespace gt {

namespace {
bool isSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}
}  // namespace

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (isSeparator(a.back())) return a + b;
  return a + kPathSeparator + b;
}

bool isRecordingName(const std::string& name) {
  static constexpr char kExtension[] = ".mkv";
  constexpr size_t n = sizeof kExtension - 1;
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

std::string parentPath(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && !isSeparator(path[end - 1])) --end;
  if (end == 0) return "";
  size_t keep = end;
  while (keep > 1 && isSeparator(path[keep - 1])) --keep;
  return path.substr(0, keep);
}

Time lastWrite(const std::string& folder) {
  Time newest;
  for (const FileEntry& f : listRecordings(folder)) {
    if (newest.isZero() || before(newest, f.modified)) newest = f.modified;
  }
  return newest;
}

}  // namespace gt
