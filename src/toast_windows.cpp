#include "toast_windows.h"

#include <thread>
#include <memory>
#include <vector>

#include "child_process.h"
#include "log.h"
#include "toast.h"
#include "win_windows.h"

namespace gt {

namespace {

// PowerShell as the directories of PATH hold it, and nowhere else: neither
// the program's folder nor the current directory can put another program in
// its place.
Error findOnPath(const wchar_t* name, std::wstring& found) {
  const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (needed == 0) return Error("PATH vazio: powershell.exe não encontrado");
  std::wstring path(needed, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), needed));
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = SearchPathW(path.c_str(), name, nullptr, static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) return Error("powershell.exe não encontrado no PATH");
    if (n < buf.size()) {
      buf.resize(n);
      found = std::move(buf);
      return Error();
    }
    buf.resize(n);
  }
}

std::string trimmed(const std::string& s) {
  const char* space = " \t\r\n\v\f";
  const size_t first = s.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Runs PowerShell hidden to its end, its output and errors collected in one
// buffer, through the same launcher as the encoder (its own three handles and
// nothing else of ours are inherited). exitCode is set when it ran.
Error runPowerShell(const std::vector<std::string>& args, std::string& output, DWORD& exitCode) {
  std::wstring program;
  if (Error e = findOnPath(L"powershell.exe", program)) return e;
  ProcessIO io;
  io.combineOutput = true;
  io.onOutput = [&output](std::string_view bytes) { output.append(bytes); };
  std::unique_ptr<ChildProcess> child;
  if (Error e = systemLauncher().start(hideWindow(Command{win::narrow(program), args}), io, child)) return e;
  exitCode = static_cast<DWORD>(child->wait());
  return Error();
}

}  // namespace

void runToast(const std::string& title, const std::string& body) {
  std::string output;
  DWORD exitCode = 0;
  Error error = runPowerShell(toastArguments(title, body), output, exitCode);
  if (!error && exitCode != 0) error = Error("exit status " + std::to_string(exitCode), static_cast<int>(exitCode));
  if (error) logf("notificação falhou: {} {}", error.message(), trimmed(toValidUtf8(output)));
}

void raiseToast(const std::string& title, const std::string& body) {
  std::thread(runToast, title, body).detach();
}

}  // namespace gt
