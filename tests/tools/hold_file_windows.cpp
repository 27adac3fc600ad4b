// Holds a file open as a video player does: reading, and letting others
// read and write it, but neither replace nor remove it. For the test of a
// private cut that must wait for the file.
//
//   gt-hold-file.exe <file> <seconds>
//
// Prints "aberto" once the file is open, and closes it after the seconds.

#include "base/win/win.h"  // windows.h comes before shellapi.h

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

int wmain(int, wchar_t**) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return 120;
  if (argc != 3) {
    LocalFree(argv);
    return 121;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD seconds = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
  LocalFree(argv);
  if (file == INVALID_HANDLE_VALUE) return 122;
  std::fputs("aberto\n", stdout);
  std::fflush(stdout);
  Sleep(seconds * 1000);
  CloseHandle(file);
  return 0;
}
