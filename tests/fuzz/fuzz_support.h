// What the fuzz targets share: a property check that stops the run with a
// message libFuzzer keeps beside the input, a scratch folder of the process's
// own, and the log's lines of one input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/log.h"

// A property that does not hold is a finding like a crash: abort, so that
// libFuzzer saves the input that broke it.
#define FUZZ_CHECK(cond)                                                                   \
  do {                                                                                     \
    if (!(cond)) {                                                                         \
      std::fprintf(stderr, "property broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

namespace gt::fuzz {

// A folder that lives as long as the process (several fuzzing processes may
// run at once, each gets its own).
const std::string& scratchFolder();

// Writes the bytes as the whole file, plainly (no temporary file, no flush to
// the disk): the readers are what is under test here.
void writePlain(const std::string& path, const std::string& bytes);
std::string readPlain(const std::string& path);

// Collects the log's messages (without their time stamps) from here until it
// goes out of scope.
class LogLines {
 public:
  LogLines();
  ~LogLines();
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

inline std::string bytesOf(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace gt::fuzz
