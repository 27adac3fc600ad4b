// Test launcher: sets environment variables the way a Windows logon would
// (Wine takes LOCALAPPDATA, USERPROFILE and USERNAME from its own profile),
// then runs a program and ends with its exit status.
//
//   gt-launch.exe [--env NAME=VALUE]... [--cwd DIR] -- program [args...]

#include "base/win/win.h"  // windows.h comes before shellapi.h

#include <shellapi.h>

#include <string>
#include <vector>

#include "base/cmdline.h"

int wmain(int, wchar_t**) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return 120;
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(gt::win::narrow(argv[i]));
  LocalFree(argv);

  std::string cwd;
  size_t i = 1;
  for (; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--env" && i + 1 < args.size()) {
      const std::string& pair = args[++i];
      const size_t eq = pair.find('=');
      if (eq == std::string::npos) return 121;
      SetEnvironmentVariableW(gt::win::wide(pair.substr(0, eq)).c_str(), gt::win::wide(pair.substr(eq + 1)).c_str());
    } else if (args[i] == "--cwd" && i + 1 < args.size()) {
      cwd = args[++i];
    } else {
      return 122;
    }
  }
  if (i + 1 >= args.size()) return 123;
  std::vector<std::string> child(args.begin() + static_cast<long>(i) + 1, args.end());
  std::wstring line = gt::win::wide(gt::buildCommandLine(child));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const std::wstring wcwd = gt::win::wide(cwd);
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.empty() ? nullptr : wcwd.c_str(),
                      &si, &pi)) {
    return 124;
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hProcess);
  return static_cast<int>(status);
}
