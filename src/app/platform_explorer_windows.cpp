#include "app/platform_explorer_windows.h"

#include "base/cmdline.h"
#include "base/files.h"
#include "base/win/win.h"

namespace gt {

ExplorerCommand explorerCommand(const std::string& folder) {
  // Explorer from the Windows folder by its full path: a bare name would be
  // looked for in the program's folder and the working folder first.
  wchar_t windows[MAX_PATH] = {};
  const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  const std::string program =
      joinPath(n > 0 && n < MAX_PATH ? win::narrow(std::wstring(windows, n)) : "C:\\Windows", "explorer.exe");
  // Explorer does not share our working folder's meaning of a relative path.
  std::wstring full(MAX_PATH, L'\0');
  const std::wstring wide = win::wide(folder);
  DWORD m = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (m >= full.size()) {
    full.resize(m);
    m = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  const std::string absolute = m > 0 && m < full.size() ? win::narrow(full.substr(0, m)) : folder;
  return ExplorerCommand{program, explorerCommandLine(program, absolute)};
}

void openInExplorer(const std::string& folder) {
  const ExplorerCommand command = explorerCommand(folder);
  std::wstring line = win::wide(command.line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(win::wide(command.program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                     &pi)) {
    const win::ScopedHandle thread(pi.hThread), process(pi.hProcess);
  }
}

}  // namespace gt
