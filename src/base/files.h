// File operations the program needs, with one implementation per platform
// (files_posix.cpp, files_windows.cpp). Paths are UTF-8 text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/times.h"

namespace gt {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Joins two path pieces with the platform's separator; an empty first piece
// gives the second unchanged.
std::string joinPath(const std::string& a, const std::string& b);
// The folder part of a path (empty when it has none).
std::string parentPath(const std::string& path);

// Reads the whole file.
Error readFile(const std::string& path, std::string& out);
// Reads the file from its start in pieces of at most 64 KiB, handed to piece
// in order: a large file costs no more memory than one piece.
Error readFilePieces(const std::string& path, const std::function<void(std::string_view)>& piece);
// The last max bytes of the file, or all of it when it is shorter.
Error readFileTail(const std::string& path, size_t max, std::string& out);
// Up to max bytes of the file from offset on (fewer at its end, none past it).
Error readFileRange(const std::string& path, uint64_t offset, size_t max, std::string& out);
// True when the error says that the file or one of its folders does not exist.
bool isNotFound(const Error& e);

// Replaces the whole content of path through a temporary file beside it and
// a rename. A reader of path sees either the whole old content or the whole
// new one. The temporary file has a name made new for each write
// (temporaryPathFor), created only where nothing stands: nothing at any name
// is ever removed first, so a link planted beside the file is neither
// written through nor followed by a removal. When writing, flushing or the
// rename fails, the temporary file is removed and the old content stays. A
// write ended with the process leaves its temporary file behind: the next
// whole write of the same file removes it (a plain file only; on Windows by
// renaming a file of its own over it first, since a removal by name under
// Wine follows a link). Writers of one file take turns.
Error writeFileAtomic(const std::string& path, const std::string& bytes);
// The end of every temporary file's name.
inline constexpr const char* kTemporarySuffix = ".novo";
// A name for a temporary file beside path, new at every call: path, a dot,
// 16 hexadecimal digits and kTemporarySuffix.
std::string temporaryPathFor(const std::string& path);
// Whether name is that of a temporary file for the file named fileName.
bool isTemporaryOf(const std::string& name, const std::string& fileName);
// Hands remove each temporary file for path (plain files only, as listFiles).
void removeTemporaries(const std::string& path, const std::function<void(const std::string&)>& remove);

// Appends line + "\n" with a single write to a file opened and closed for it.
Error appendLine(const std::string& path, const std::string& line);

// Creates the folder and all missing parents; an existing folder is success.
Error createDirectories(const std::string& path);

std::optional<uint64_t> fileSize(const std::string& path);
bool fileExists(const std::string& path);
bool isFolder(const std::string& path);
Error renameReplace(const std::string& from, const std::string& to);
Error removeFile(const std::string& path);

// One file as the folder lists it.
struct FileEntry {
  std::string path;  // folder joined with name
  std::string name;
  int64_t size = 0;
  Time modified;
};
// Whether a file's (long) name is a recording's: "<user> YYYY-MM-DD
// HH-MM-SS.mkv" (parseRecordingName). Any other *.mkv is the person's own.
bool isRecordingName(const std::string& name);
// The plain files directly in the folder whose (long) names `named` takes,
// not those in its subfolders; nothing when the folder is missing or cannot
// be read. Only the long name counts: on Windows a search pattern would also
// match 8.3 short names. Sizes and times are read by path: a listing can lag
// behind a file being written. Files whose status cannot be read are left
// out, and so are links: only plain files count, and a link is never
// followed.
std::vector<FileEntry> listFiles(const std::string& folder, const std::function<bool(const std::string&)>& named);
// The recordings in the folder: listFiles of isRecordingName.
std::vector<FileEntry> listRecordings(const std::string& folder);

// The newest modification time among the folder's recordings, or the zero
// time when there is none.
Time lastWrite(const std::string& folder);

// The names of the plain files directly in the folder, without following
// links; nothing when the folder is missing or cannot be read.
std::vector<std::string> listFileNames(const std::string& folder);

// The folder for this user's short-lived files (GetTempPath on Windows,
// TMPDIR or /tmp elsewhere), without a separator at its end.
std::string tempFolder();

// The free bytes on the folder's drive available to this user; nullopt when
// they cannot be measured.
std::optional<uint64_t> freeBytes(const std::string& folder);
// The folder as Windows measures its free space: GetDiskFreeSpaceExW takes a
// network folder ("\\servidor\pasta") only with a backslash at its end, and
// any other folder with one too.
std::string folderForFreeSpace(const std::string& folder);

// A file kept open for appending, such as the log. Move-only owner.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  static Error open(const std::string& path, AppendFile& out);
  bool isOpen() const;
  Error write(const std::string& bytes);

 private:
  void close();
  intptr_t handle_ = -1;
};

}  // namespace gt
