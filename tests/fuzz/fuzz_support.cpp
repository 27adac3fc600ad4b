#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace gt::fuzz {

namespace {

struct scratch {
  std::string path;
  scratch() {
    // A memory-backed folder when there is one: the targets write a file or
    // two per input, and a disk makes that the slowest part of a run.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    if (access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string pattern = base + "/gravador-fuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = pattern;
  }
  ~scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& scratchFolder() {
  static scratch s;
  return s.path;
}

void writePlain(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(f.good());
}

std::string readPlain(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

LogLines::LogLines() {
  // Each line is "YYYY/MM/DD HH:MM:SS message\n".
  setLogSink([this](const std::string& line) {
    std::string message = line.size() > 20 ? line.substr(20) : line;
    if (!message.empty() && message.back() == '\n') message.pop_back();
    messages_.push_back(message);
  });
}

LogLines::~LogLines() { setLogSink(nullptr); }

}  // namespace gt::fuzz
