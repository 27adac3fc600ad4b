// Prints the encoder's arguments as the program builds them, one a line, so
// that the encoder benchmark runs the real command line beside an older one.
//
//   gt-encoder-args.exe FOLDER USER   (default settings, no microphone)
#include <cstdio>
#include <string>

#include "recorder/encoder.h"
#include "state/settings.h"
#include "base/win/win.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("uso: gt-encoder-args PASTA USUARIO\n", stderr);
    return 2;
  }
  for (const std::string& a :
       gt::ffmpegArgs(gt::defaultSettings(), gt::win::narrow(argv[1]), gt::win::narrow(argv[2]), "")) {
    std::printf("%s\n", a.c_str());
  }
  return 0;
}
