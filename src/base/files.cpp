#include "base/files.h"

#include "base/recording_name.h"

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

std::string folderForFreeSpace(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
  return folder + '\\';
}

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (isSeparator(a.back())) return a + b;
  return a + kPathSeparator + b;
}

bool isRecordingName(const std::string& name) { return parseRecordingName(name).has_value(); }

std::vector<FileEntry> listRecordings(const std::string& folder) { return listFiles(folder, isRecordingName); }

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
