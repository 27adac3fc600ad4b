#pragma once

// A test tool's arguments, its own name first, as the system splits its
// command line: the program starts its children with such a line, and the
// tools stand for them.

#include "base/win/win.h"  // windows.h comes before shellapi.h

#include <shellapi.h>

#include <string>
#include <vector>

namespace gt::test {

inline std::vector<std::wstring> toolArguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args;
  if (argv == nullptr) return args;
  args.assign(argv, argv + argc);
  LocalFree(argv);
  return args;
}

}  // namespace gt::test
