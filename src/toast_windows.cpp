#include "toast_windows.h"

#include <thread>
#include <vector>

#include "cmdline.h"
#include "log.h"
#include "toast.h"
#include "win_windows.h"

namespace gt {

namespace {

// Owner of a process attribute list.
class AttributeList {
 public:
  explicit AttributeList(DWORD count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    buffer_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!InitializeProcThreadAttributeList(list_, count, 0, &size)) list_ = nullptr;
  }
  ~AttributeList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<unsigned char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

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

// Starts PowerShell hidden with the output pipe as its standard output and
// error, and reads that pipe to its end. exitCode is set when it ran.
Error runPowerShell(const std::vector<std::string>& args, std::string& output, DWORD& exitCode) {
  std::wstring program;
  if (Error e = findOnPath(L"powershell.exe", program)) return e;

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readRaw = nullptr, writeRaw = nullptr;
  if (!CreatePipe(&readRaw, &writeRaw, &inheritable, 0)) return win::lastError("CreatePipe");
  win::ScopedHandle readEnd(readRaw), writeEnd(writeRaw);
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  win::ScopedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                      OPEN_EXISTING, 0, nullptr));
  if (!input.valid()) return win::lastError("CreateFileW NUL");

  // The child inherits its own three ends and nothing else of ours.
  HANDLE inherited[] = {input.get(), writeEnd.get()};
  AttributeList attributes(1);
  if (attributes.get() == nullptr) return win::lastError("InitializeProcThreadAttributeList");
  if (!UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    return win::lastError("UpdateProcThreadAttribute");
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = input.get();
  si.StartupInfo.hStdOutput = writeEnd.get();
  si.StartupInfo.hStdError = writeEnd.get();
  si.lpAttributeList = attributes.get();

  std::vector<std::string> line = {"powershell.exe"};
  line.insert(line.end(), args.begin(), args.end());
  std::wstring commandLine = win::wide(buildCommandLine(line));
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo, &pi)) {
    return win::lastError("CreateProcessW " + win::narrow(program));
  }
  win::ScopedHandle process(pi.hProcess), thread(pi.hThread);
  // Our copies of the child's ends go at once, or the pipe never reports its end.
  writeEnd.reset();
  input.reset();

  char buf[4096];
  DWORD n = 0;
  while (ReadFile(readEnd.get(), buf, sizeof buf, &n, nullptr) && n > 0) output.append(buf, n);
  WaitForSingleObject(process.get(), INFINITE);
  if (!GetExitCodeProcess(process.get(), &exitCode)) return win::lastError("GetExitCodeProcess");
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
