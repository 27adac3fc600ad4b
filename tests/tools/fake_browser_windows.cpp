// A stand-in for the default browser, or player, in end-to-end tests.
// Registered as the program that opens .html (or .mp4) files, it appends the
// file it was asked to open, one line, to the record file named first on its
// command line, and ends.
//
//   gt-browser.exe <record file> <page>

#include "base/win/win.h"

#include <string>

#include "base/files.h"
#include "tool_args_windows.h"

int wmain(int, wchar_t**) {
  const std::vector<std::wstring> argv = gt::test::toolArguments();
  if (argv.size() != 3) return 121;
  const std::string record = gt::win::narrow(argv[1]);
  const std::string page = gt::win::narrow(argv[2]);
  return gt::appendLine(record, page) ? 122 : 0;
}
