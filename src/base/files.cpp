#include "base/files.h"

#include <atomic>
#include <random>

#include <fmt/format.h>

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

std::string temporaryPathFor(const std::string& path) {
  // This process's secret and a count, mixed (splitmix64): no two names of
  // the process repeat, and none can be told beforehand from outside.
  static const uint64_t secret =
      (static_cast<uint64_t>(std::random_device{}()) << 32) ^ static_cast<uint64_t>(std::random_device{}());
  static std::atomic<uint64_t> count{0};
  uint64_t z = secret + 0x9E3779B97F4A7C15ull * ++count;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return fmt::format("{}.{:016x}{}", path, z, kTemporarySuffix);
}

bool isTemporaryOf(const std::string& name, const std::string& fileName) {
  const std::string suffix = kTemporarySuffix;
  constexpr size_t kDigits = 16;
  if (name.size() != fileName.size() + 1 + kDigits + suffix.size()) return false;
  if (name.compare(0, fileName.size(), fileName) != 0 || name[fileName.size()] != '.') return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  for (size_t i = fileName.size() + 1; i < fileName.size() + 1 + kDigits; ++i) {
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  }
  return true;
}

void removeTemporaries(const std::string& path, const std::function<void(const std::string&)>& remove) {
  const std::string folder = parentPath(path);
  const std::string fileName = folder.empty() ? path : path.substr(folder.size() + 1);
  for (const FileEntry& f : listFiles(folder.empty() ? "." : folder,
                                      [&fileName](const std::string& name) { return isTemporaryOf(name, fileName); })) {
    remove(f.path);
  }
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
