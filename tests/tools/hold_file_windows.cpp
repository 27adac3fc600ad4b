// Holds a file open as a video player does: reading, and letting others
// read and write it, but neither replace nor remove it. For the test of a
// private cut that must wait for the file.
//
//   gt-hold-file.exe <file> <seconds>
//
// Prints "aberto" once the file is open, and closes it after the seconds.

#include "base/win/win.h"

#include <cstdio>
#include <cstdlib>

#include "tool_args_windows.h"

int wmain(int, wchar_t**) {
  const std::vector<std::wstring> argv = gt::test::toolArguments();
  if (argv.size() != 3) return 121;
  HANDLE file = CreateFileW(argv[1].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD seconds = static_cast<DWORD>(std::wcstoul(argv[2].c_str(), nullptr, 10));
  if (file == INVALID_HANDLE_VALUE) return 122;
  std::fputs("aberto\n", stdout);
  std::fflush(stdout);
  Sleep(seconds * 1000);
  CloseHandle(file);
  return 0;
}
