// File operations on Windows through the wide-character API, so that paths
// with accents and spaces work whatever the code page.
#include <algorithm>
#include <string>

#include "base/files.h"
#include "base/win/win.h"

namespace gt {

using win::lastError;
using win::ScopedHandle;
using win::wide;

namespace {

Error writeAll(HANDLE h, const std::string& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) return lastError("escrever " + path);
    if (written == 0) return Error("escrever " + path + ": escrita incompleta");
    done += written;
  }
  return {};
}

// Removes a temporary file an earlier write left behind. Under Wine a removal
// by name follows a link, so the name is first taken by a new empty file of
// this write's own, renamed over it through its handle (a rename replaces a
// link itself), and that file is then removed through the same handle.
void removeLeftover(const std::string& path, const std::string& leftover) {
  const std::wstring fresh = wide(temporaryPathFor(path));
  ScopedHandle h(CreateFileW(fresh.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return;
  const std::wstring target = wide(leftover);
  std::string buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t), '\0');
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::copy(target.begin(), target.end(), rename->FileName);
  (void)SetFileInformationByHandle(h.get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()));
  // Renamed or not, the file made here goes.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  (void)SetFileInformationByHandle(h.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

bool transient(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION; }

struct FindOwner {
  HANDLE h;
  ~FindOwner() {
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

bool isNotFound(const Error& e) {
  return e && (e.code() == ERROR_FILE_NOT_FOUND || e.code() == ERROR_PATH_NOT_FOUND);
}

Error readFile(const std::string& path, std::string& out) {
  ScopedHandle h(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return lastError("abrir " + path);
  out.clear();
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) return lastError("ler " + path);
    if (n == 0) break;
    out.append(buf, n);
  }
  return {};
}

Error readFilePieces(const std::string& path, const std::function<void(std::string_view)>& piece) {
  ScopedHandle h(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.valid()) return lastError("abrir " + path);
  std::string buf(65536, '\0');
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr)) return lastError("ler " + path);
    if (n == 0) break;
    piece(std::string_view(buf.data(), n));
  }
  return {};
}

Error readFileTail(const std::string& path, size_t max, std::string& out) {
  ScopedHandle h(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return lastError("abrir " + path);
  out.clear();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h.get(), &size)) return lastError("ler " + path);
  const int64_t keep = std::min<int64_t>(size.QuadPart, static_cast<int64_t>(max));
  LARGE_INTEGER from{};
  from.QuadPart = size.QuadPart - keep;
  if (!SetFilePointerEx(h.get(), from, nullptr, FILE_BEGIN)) return lastError("ler " + path);
  out.resize(static_cast<size_t>(keep));
  size_t done = 0;
  while (done < out.size()) {
    DWORD n = 0;
    if (!ReadFile(h.get(), out.data() + done, static_cast<DWORD>(out.size() - done), &n, nullptr)) {
      return lastError("ler " + path);
    }
    if (n == 0) break;  // the file shrank meanwhile
    done += n;
  }
  out.resize(done);
  return {};
}

Error readFileRange(const std::string& path, uint64_t offset, size_t max, std::string& out) {
  ScopedHandle h(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return lastError("abrir " + path);
  LARGE_INTEGER from{};
  from.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(h.get(), from, nullptr, FILE_BEGIN)) return lastError("ler " + path);
  out.resize(max);
  size_t done = 0;
  while (done < max) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(max - done, 1u << 30));
    if (!ReadFile(h.get(), out.data() + done, chunk, &n, nullptr)) return lastError("ler " + path);
    if (n == 0) break;
    done += n;
  }
  out.resize(done);
  return {};
}

Error writeFileAtomic(const std::string& path, const std::string& bytes) {
  // A name nothing stands at: made new, never through what is there.
  std::string tmp;
  std::wstring wtmp;
  ScopedHandle h;
  for (int attempt = 0; !h.valid(); ++attempt) {
    tmp = temporaryPathFor(path);
    wtmp = wide(tmp);
    h.reset(CreateFileW(wtmp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) {
      const DWORD code = GetLastError();
      if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt == 3) {
        return lastError("criar " + tmp, code);
      }
    }
  }
  // A failure before the rename removes the temporary file through its own
  // handle: the file this write made, whatever stands at its name by then.
  auto discard = [&h](Error e) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    (void)SetFileInformationByHandle(h.get(), FileDispositionInfo, &disposition, sizeof disposition);
    h.reset();
    return e;
  };
  if (Error e = writeAll(h.get(), bytes, tmp)) return discard(e);
  if (!FlushFileBuffers(h.get())) return discard(lastError("gravar no disco " + tmp));
  if (!CloseHandle(h.release())) {
    Error e = lastError("fechar " + tmp);
    DeleteFileW(wtmp.c_str());
    return e;
  }
  // A virus scanner or indexer may hold the target for a moment.
  const std::wstring wpath = wide(path);
  DWORD code = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (MoveFileExW(wtmp.c_str(), wpath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      removeTemporaries(path, [&path](const std::string& old) { removeLeftover(path, old); });
      return {};
    }
    code = GetLastError();
    if (!transient(code)) break;
    Sleep(20u << attempt);
  }
  Error e = lastError("renomear " + tmp + " para " + path, code);
  DeleteFileW(wtmp.c_str());
  return e;
}

Error appendLine(const std::string& path, const std::string& line) {
  ScopedHandle h(CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return lastError("abrir " + path);
  const std::string bytes = line + "\n";
  DWORD written = 0;
  if (!WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return lastError("escrever " + path);
  }
  if (written != bytes.size()) return Error("escrever " + path + ": escrita incompleta");
  return {};
}

Error createDirectories(const std::string& path) {
  if (path.empty()) return {};
  const std::wstring w = wide(path);
  const DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return {};
    return Error("criar " + path + ": não é uma pasta", ERROR_ALREADY_EXISTS);
  }
  const std::string parent = parentPath(path);
  // Stop at a drive root such as "C:" or "C:\".
  if (!parent.empty() && parent != path && !(parent.size() <= 3 && parent.size() >= 2 && parent[1] == ':')) {
    if (Error e = createDirectories(parent)) return e;
  }
  if (!CreateDirectoryW(w.c_str(), nullptr)) {
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) return lastError("criar " + path, code);
  }
  return {};
}

std::optional<uint64_t> fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool fileExists(const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

Error renameReplace(const std::string& from, const std::string& to) {
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return lastError("renomear " + from + " para " + to);
  }
  return {};
}

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Error removeFile(const std::string& path) {
  if (!DeleteFileW(wide(path).c_str())) return lastError("apagar " + path);
  return {};
}

std::vector<FileEntry> listFiles(const std::string& folder, const std::function<bool(const std::string&)>& named) {
  std::vector<FileEntry> found;
  WIN32_FIND_DATAW data;
  // Every name, tested by its long form: a pattern would match short names.
  FindOwner find{FindFirstFileW(wide(joinPath(folder, "*")).c_str(), &data)};
  if (find.h == INVALID_HANDLE_VALUE) return found;  // no folder
  do {
    // Plain files only: a link (a reparse point) is not followed.
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    FileEntry entry;
    entry.name = win::narrow(data.cFileName);
    if (!named(entry.name)) continue;
    entry.path = joinPath(folder, entry.name);
    // The listing's own size and time are those of the writer's last close.
    // These are the entry's own (a link's, were it one by now).
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(wide(entry.path).c_str(), GetFileExInfoStandard, &attributes)) continue;
    if (attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    entry.size = static_cast<int64_t>((static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) |
                                      attributes.nFileSizeLow);
    entry.modified = fromFileTime(attributes.ftLastWriteTime);
    found.push_back(std::move(entry));
  } while (FindNextFileW(find.h, &data));
  return found;
}

std::vector<std::string> listFileNames(const std::string& folder) {
  std::vector<std::string> found;
  WIN32_FIND_DATAW data;
  FindOwner find{FindFirstFileW(wide(joinPath(folder, "*")).c_str(), &data)};
  if (find.h == INVALID_HANDLE_VALUE) return found;
  do {
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    found.push_back(win::narrow(data.cFileName));
  } while (FindNextFileW(find.h, &data));
  return found;
}

std::string tempFolder() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) return ".";
  std::string path = win::narrow(std::wstring_view(buf, n));
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

std::optional<uint64_t> freeBytes(const std::string& folder) {
  if (folder.find('\0') != std::string::npos) return std::nullopt;
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(wide(folderForFreeSpace(folder)).c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

AppendFile::~AppendFile() { close(); }

AppendFile::AppendFile(AppendFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

void AppendFile::close() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

Error AppendFile::open(const std::string& path, AppendFile& out) {
  HANDLE h = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError("abrir " + path);
  out = AppendFile();
  out.handle_ = reinterpret_cast<intptr_t>(h);
  return {};
}

bool AppendFile::isOpen() const { return handle_ != -1; }

Error AppendFile::write(const std::string& bytes) {
  if (handle_ == -1) return Error("arquivo fechado");
  return writeAll(reinterpret_cast<HANDLE>(handle_), bytes, "log");
}

}  // namespace gt
