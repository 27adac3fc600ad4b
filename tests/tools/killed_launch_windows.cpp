// The program killed at the moment a child of its has just been created:
// starts PROGRAM as the program starts its encoder (hidden, with an input
// pipe, in the kill-on-close job), and ends itself by force as soon as the
// system has created the child, as a forced kill landing there would. Before
// it ends it writes the child's process id, in decimal, to PIDFILE.
//
//   gt-killed-launch PIDFILE born|after PROGRAM [args...]
//
// "born" creates the child as the program does; "after" as on a system that
// cannot create a process straight into a job. Exits 2 when the child was
// started without the kill having happened, 1 on a start failure.
#include "base/win/win.h"  // windows.h comes before shellapi.h

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recorder/child_process.h"
#include "recorder/child_process_windows.h"

namespace {

std::wstring pidFile;

void killHere(uint32_t pid) {
  const std::string text = std::to_string(pid);
  HANDLE f = CreateFileW(pidFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
  }
  TerminateProcess(GetCurrentProcess(), 9);
}

}  // namespace

int wmain(int, wchar_t**) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 4) return 120;
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(gt::win::narrow(argv[i]));
  pidFile = argv[1];
  LocalFree(argv);

  gt::childStartSeam seam;
  seam.created = killHere;
  seam.joinAfterCreation = args[2] == "after";
  gt::setChildStartSeam(seam);
  gt::ProcessIO io;
  io.inputPipe = true;
  io.inJob = true;
  std::unique_ptr<gt::ChildProcess> child;
  const gt::Command command{args[3], std::vector<std::string>(args.begin() + 4, args.end()), false};
  if (gt::Error e = gt::systemLauncher().start(gt::hideWindow(command), io, child)) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  return 2;
}
