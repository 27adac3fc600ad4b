// The atomic write killed at random moments. In "write" mode it replaces a
// file with writeFileAtomic over and over, each time with the next numbered
// version; in "kill" mode it starts that writer again and again, ends it by
// force after a random delay (SIGKILL, or TerminateProcess on Windows), and
// after every kill checks that the file holds one whole version, never older
// than the one before, and that no temporary file accumulates: the
// temporary files of killed writes go with the next whole write.
//
//   killed-writer write FILE FIRST       versions FIRST, FIRST+1, ... until killed
//   killed-writer once FILE VERSION      that version only, then exit
//   killed-writer kill ROUNDS FOLDER [MAX_DELAY_MS]
//
// FOLDER is plain ASCII (the listing goes through the narrow code page).
// "kill" prints its counts and exits 1 when a file was not whole, went back
// to an older version, another file was left beside it, or temporary files
// were left after one more whole write.
#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "recorder/child_process.h"
#include "base/files.h"

namespace {

using namespace gt;

// Version v of the file: sizes vary from a few bytes to 64 KiB so that a kill
// can land anywhere inside a write.
std::string content(uint64_t v) {
  const size_t body = 1 + static_cast<size_t>((v * 2654435761u) % 65536);
  std::string s = "versão " + std::to_string(v) + "\n";
  s.reserve(s.size() + body + 32);
  for (size_t i = 0; i < body; ++i) s += static_cast<char>('a' + (v + i) % 26);
  s += "\nfim " + std::to_string(v) + "\n";
  return s;
}

// The version a file's bytes are, or nothing when they are no whole version.
std::optional<uint64_t> versionOf(const std::string& bytes) {
  const std::string head = "versão ";
  if (bytes.compare(0, head.size(), head) != 0) return std::nullopt;
  const size_t lf = bytes.find('\n', head.size());
  if (lf == std::string::npos || lf == head.size()) return std::nullopt;
  uint64_t v = 0;
  for (size_t i = head.size(); i < lf; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(bytes[i] - '0');
  }
  if (bytes != content(v)) return std::nullopt;
  return v;
}

std::string selfPath(const char* argv0) {
#ifdef _WIN32
  (void)argv0;
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  const int len = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), out.data(), len, nullptr, nullptr);
  return out;
#else
  return std::filesystem::absolute(argv0).string();
#endif
}

int writeLoop(const std::string& path, uint64_t first, bool once) {
  // The killer's random delay counts from here, not from the process start,
  // which under Wine alone takes longer than many writes.
  std::fputs("escrevendo\n", stderr);
  std::fflush(stderr);
  for (uint64_t v = first;; ++v) {
    if (Error e = writeFileAtomic(path, content(v))) {
      std::fprintf(stderr, "killed-writer: %s\n", e.message().c_str());
      return 2;
    }
    if (once) return 0;
  }
}

// The writer's word that it begins to write.
class writerStarted {
 public:
  void set() {
    std::lock_guard<std::mutex> lock(mu_);
    started_ = true;
    cv_.notify_all();
  }
  bool wait(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [this] { return started_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool started_ = false;
};

struct counts {
  int rounds = 0;
  int neverStarted = 0;  // the writer did not begin within a minute
  int failedStarts = 0;   // starts of the writer that failed and were tried again
  int midWrite = 0;      // a temporary file was there after the kill
  int advanced = 0;      // rounds in which the writer finished at least one version
  int notWhole = 0;      // the file held no whole version
  int wentBack = 0;      // the file held a version older than before the round
  int extraFiles = 0;    // files beside the file and its temporary files
  uint64_t lastVersion = 0;
};

int killLoop(const std::string& self, int rounds, const std::string& folder, int maxDelayMs) {
  const std::string path = joinPath(folder, "estado.json");
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay(0, maxDelayMs);
  counts c;
  if (std::string bytes; !readFile(path, bytes)) c.lastVersion = versionOf(bytes).value_or(0);
  for (int round = 0; round < rounds; ++round) {
    auto started = std::make_shared<writerStarted>();
    ProcessIO io;
    io.onOutput = [started](std::string_view) { started->set(); };
    std::unique_ptr<ChildProcess> child;
    const Command command{self, {"write", path, std::to_string(c.lastVersion + 1)}, true};
    // A start that fails is not what is tested here: it is tried again, and
    // counted.
    for (int attempt = 1;; ++attempt) {
      const Error e = systemLauncher().start(command, io, child);
      if (!e) break;
      std::fprintf(stderr, "killed-writer: round %d: %s (code %d)\n", round + 1, e.message().c_str(), e.code());
      ++c.failedStarts;
      if (attempt == 5) return 2;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (!started->wait(std::chrono::seconds(60))) ++c.neverStarted;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
    child->kill();
    child->wait();
    ++c.rounds;

    std::string bytes;
    if (readFile(path, bytes)) {
      if (c.lastVersion != 0) ++c.notWhole;  // once written, the file never goes missing
    } else if (const auto v = versionOf(bytes)) {
      if (*v < c.lastVersion) ++c.wentBack;
      if (*v > c.lastVersion) ++c.advanced;
      c.lastVersion = std::max(c.lastVersion, *v);
    } else {
      ++c.notWhole;
    }
    std::error_code ec;
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (isTemporaryOf(name, "estado.json")) {
        ++temporaries;
      } else if (name != "estado.json") {
        ++c.extraFiles;
      }
    }
    if (temporaries > 0) ++c.midWrite;
  }
  // One whole write afterwards takes along the temporary files it finds.
  std::unique_ptr<ChildProcess> child;
  const Command once{self, {"once", path, std::to_string(c.lastVersion + 1)}, true};
  const bool finalWrite = !systemLauncher().start(once, ProcessIO{}, child) && child->wait() == 0;
  std::string bytes;
  const bool finalWhole = finalWrite && !readFile(path, bytes) && versionOf(bytes) == c.lastVersion + 1;
  int leftAfter = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().filename().string() != "estado.json") ++leftAfter;
  }

  std::printf("killed-writer: %d kills, %d of them during a write (temporary file present), %d with new versions "
              "written; last version %llu\n",
              c.rounds, c.midWrite, c.advanced, static_cast<unsigned long long>(c.lastVersion));
  std::printf("killed-writer: files not a whole version: %d; older than before the kill: %d; other files "
              "beside it: %d; files left after one more whole write: %d%s\n",
              c.notWhole, c.wentBack, c.extraFiles, leftAfter, finalWhole ? "" : " (that write failed)");
  if (c.failedStarts > 0) std::printf("killed-writer: %d starts of the writer failed and were tried again\n", c.failedStarts);
  if (c.neverStarted > 0) std::printf("killed-writer: %d writers never began to write\n", c.neverStarted);
  return c.notWhole == 0 && c.wentBack == 0 && c.extraFiles == 0 && leftAfter == 0 && finalWhole &&
                 c.neverStarted == 0
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && (args[0] == "write" || args[0] == "once")) {
    return writeLoop(args[1], std::stoull(args[2]), args[0] == "once");
  }
  if ((args.size() == 3 || args.size() == 4) && args[0] == "kill") {
    return killLoop(selfPath(argv[0]), std::stoi(args[1]), args[2], args.size() == 4 ? std::stoi(args[3]) : 30);
  }
  std::fprintf(stderr, "usage: killed-writer write FILE FIRST | once FILE VERSION | kill ROUNDS FOLDER [MAX_DELAY_MS]\n");
  return 2;
}
