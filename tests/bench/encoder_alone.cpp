// Runs the encoder the way the program runs it (hidden, with a pipe to its
// input, its error output read by a task of ours, in the kill-on-close job),
// so that the recording benchmark can set the encoder alone beside the
// program with nothing else different. Ends when its own input ends or
// brings a line: then it asks the encoder to stop, as the program does.
//
//   gt-encoder-alone.exe ENCODER [ARGS...]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "recorder/child_process.h"
#include "base/win/win.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("uso: gt-encoder-alone ENCODER [ARGUMENTOS...]\n", stderr);
    return 2;
  }
  gt::Command command{gt::win::narrow(argv[1]), {}, false};
  for (int i = 2; i < argc; ++i) command.args.push_back(gt::win::narrow(argv[i]));
  gt::ProcessIO io;
  io.inputPipe = true;
  io.inJob = true;
  io.onOutput = [](std::string_view) {};
  std::unique_ptr<gt::ChildProcess> child;
  if (gt::Error e = gt::systemLauncher().start(gt::hideWindow(command), io, child)) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  std::printf("%lu\n", static_cast<unsigned long>(child->pid()));
  std::fflush(stdout);
  char line[64];
  (void)std::fgets(line, sizeof line, stdin);
  (void)child->writeInput("q");
  return child->wait();
}
