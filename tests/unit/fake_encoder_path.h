// Where the stand-in encoder is, for the tests that start it as a child. The
// build names it by its Linux path (GT_FAKE_ENCODER); under Wine that path
// is on drive Z:.
#pragma once

#include <string>

namespace gt::test {

inline std::string fakeEncoderPath() {
  std::string path = GT_FAKE_ENCODER;
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') {
    for (char& c : path) c = c == '/' ? '\\' : c;
    path = "Z:" + path;
  }
#endif
  return path;
}

}  // namespace gt::test
