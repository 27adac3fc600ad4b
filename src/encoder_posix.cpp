// The newest recording on POSIX systems, for the native build and its tests.
#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "encoder.h"
#include "files.h"

namespace gt {

Time lastWrite(const std::string& folder) {
  Time newest;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return newest;  // a folder that cannot be listed holds nothing
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".mkv") != 0) continue;
    struct stat st {};
    if (stat(joinPath(folder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const Time t = localTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
    if (newest.isZero() || before(newest, t)) newest = t;
  }
  closedir(dir);
  return newest;
}

}  // namespace gt
