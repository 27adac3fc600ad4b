// File operations on POSIX systems: used by the native build and its tests.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/files.h"

namespace gt {

namespace {

Error sysError(const std::string& what, const std::string& path, int err) {
  return Error(what + " " + path + ": " + std::strerror(err), err);
}

Error writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error(std::string("escrever: ") + std::strerror(errno), errno);
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

bool isNotFound(const Error& e) { return e && (e.code() == ENOENT || e.code() == ENOTDIR); }

Error readFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sysError("abrir", path, errno);
  out.clear();
  char buf[65536];
  Error err;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = sysError("ler", path, errno);
      break;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return err;
}

Error readFilePieces(const std::string& path, const std::function<void(std::string_view)>& piece) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sysError("abrir", path, errno);
  std::string buf(65536, '\0');
  Error err;
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = sysError("ler", path, errno);
      break;
    }
    if (n == 0) break;
    piece(std::string_view(buf.data(), static_cast<size_t>(n)));
  }
  ::close(fd);
  return err;
}

Error readFileTail(const std::string& path, size_t max, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sysError("abrir", path, errno);
  out.clear();
  Error err;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    err = sysError("ler", path, errno);
  } else {
    const off_t size = st.st_size;
    const off_t from = size > static_cast<off_t>(max) ? size - static_cast<off_t>(max) : 0;
    out.resize(static_cast<size_t>(size - from));
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, from + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = sysError("ler", path, errno);
        break;
      }
      if (n == 0) break;  // the file shrank meanwhile
      done += static_cast<size_t>(n);
    }
    out.resize(done);
  }
  ::close(fd);
  return err;
}

Error readFileRange(const std::string& path, uint64_t offset, size_t max, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sysError("abrir", path, errno);
  out.resize(max);
  size_t done = 0;
  Error err;
  while (done < max) {
    const ssize_t n = ::pread(fd, out.data() + done, max - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = sysError("ler", path, errno);
      break;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  ::close(fd);
  return err;
}

Error writeFileAtomic(const std::string& path, const std::string& bytes) {
  // A name nothing stands at: made new, never through what is there.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = temporaryPathFor(path);
    fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 3)) return sysError("criar", tmp, errno);
  }
  // Removing the temporary file by its name removes a link itself, never
  // what it points at.
  if (Error e = writeAll(fd, bytes)) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return Error(e.message() + " (" + tmp + ")", e.code());
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return sysError("gravar no disco", tmp, err);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return sysError("fechar", tmp, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return sysError("renomear " + tmp + " para", path, err);
  }
  removeTemporaries(path, [](const std::string& old) { (void)::unlink(old.c_str()); });
  return {};
}

Error appendLine(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return sysError("abrir", path, errno);
  const std::string bytes = line + "\n";
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  Error err;
  if (n < 0) {
    err = sysError("escrever", path, errno);
  } else if (static_cast<size_t>(n) != bytes.size()) {
    err = Error("escrever " + path + ": escrita incompleta", EIO);
  }
  ::close(fd);
  return err;
}

Error createDirectories(const std::string& path) {
  if (path.empty()) return {};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Error("criar " + path + ": não é uma pasta", ENOTDIR);
  }
  const std::string parent = parentPath(path);
  if (!parent.empty() && parent != path) {
    if (Error e = createDirectories(parent)) return e;
  }
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return sysError("criar", path, errno);
  return {};
}

std::optional<uint64_t> fileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Error renameReplace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return sysError("renomear " + from + " para", to, errno);
  return {};
}

Error removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return sysError("apagar", path, errno);
  return {};
}

std::vector<FileEntry> listFiles(const std::string& folder, const std::function<bool(const std::string&)>& named) {
  std::vector<FileEntry> found;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return found;  // a folder that cannot be listed holds nothing
  while (const dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (!named(name)) continue;
    FileEntry entry;
    entry.name = name;
    entry.path = joinPath(folder, name);
    // The entry itself: a link is not followed, and only a plain file is one.
    struct stat st {};
    if (lstat(entry.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    entry.size = static_cast<int64_t>(st.st_size);
    entry.modified = localTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
    found.push_back(std::move(entry));
  }
  closedir(dir);
  return found;
}

std::vector<std::string> listFileNames(const std::string& folder) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    struct stat st {};
    if (lstat(joinPath(folder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back(name);
  }
  closedir(dir);
  return found;
}

std::string tempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::optional<uint64_t> freeBytes(const std::string& folder) {
  if (folder.find('\0') != std::string::npos) return std::nullopt;
  struct statvfs st {};
  if (statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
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
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

Error AppendFile::open(const std::string& path, AppendFile& out) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return sysError("abrir", path, errno);
  out = AppendFile();
  out.handle_ = fd;
  return {};
}

bool AppendFile::isOpen() const { return handle_ >= 0; }

Error AppendFile::write(const std::string& bytes) {
  if (handle_ < 0) return Error("arquivo fechado");
  return writeAll(static_cast<int>(handle_), bytes);
}

}  // namespace gt
