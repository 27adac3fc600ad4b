// Child processes on Windows: CreateProcessW with pipes, each child given
// exactly its three standard handles, started suspended so that it can be put
// into the job before it runs.
#include "win_windows.h"

#include <mutex>
#include <thread>
#include <vector>

#include "cmdline.h"
#include "job_windows.h"
#include "child_process.h"

namespace gt {

namespace {

using win::ScopedHandle;

// Only one start at a time hands out inheritable handles: a child started by
// another task meanwhile could otherwise take a copy of our pipe ends (where
// the explicit handle list is not honoured), and our reader would never see
// the end of the output.
std::mutex startMu;

// The hidden start: no window shown, no console made.
void hideWindow(STARTUPINFOW& si, DWORD& creationFlags) {
  si.dwFlags |= STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  creationFlags |= CREATE_NO_WINDOW;
}

class attributeList {
 public:
  attributeList() = default;
  ~attributeList() {
    if (initialised_) DeleteProcThreadAttributeList(list());
  }
  attributeList(const attributeList&) = delete;
  attributeList& operator=(const attributeList&) = delete;

  Error inheritOnly(std::vector<HANDLE>& handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buf_.resize(size);
    if (!InitializeProcThreadAttributeList(list(), 1, 0, &size)) {
      return win::lastError("InitializeProcThreadAttributeList");
    }
    initialised_ = true;
    if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return win::lastError("UpdateProcThreadAttribute");
    }
    return Error();
  }
  LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data()); }

 private:
  std::vector<char> buf_;
  bool initialised_ = false;
};

class windowsChild final : public ChildProcess {
 public:
  windowsChild(ScopedHandle process, DWORD pid, ScopedHandle input, ScopedHandle output,
               std::function<void(std::string_view)> onOutput)
      : process_(std::move(process)), pid_(pid), input_(std::move(input)) {
    reader_ = std::thread([out = std::move(output), onOutput = std::move(onOutput)] {
      char buf[4096];
      DWORD n = 0;
      // Ends with ERROR_BROKEN_PIPE once the child's end is closed.
      while (ReadFile(out.get(), buf, sizeof buf, &n, nullptr) && n > 0) {
        if (onOutput) onOutput(std::string_view(buf, n));
      }
    });
  }
  ~windowsChild() override {
    if (!waited_) {
      kill();
      wait();
    }
  }

  uint32_t pid() const override { return pid_; }

  Error writeInput(std::string_view bytes) override {
    if (!input_.valid()) return Error("no input pipe");
    DWORD written = 0;
    if (!WriteFile(input_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return win::lastError("WriteFile");
    }
    return Error();
  }

  int wait() override {
    WaitForSingleObject(process_.get(), INFINITE);
    if (reader_.joinable()) reader_.join();
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    waited_ = true;
    return static_cast<int>(code);
  }

  // The handle stays open until the owner is gone, so it never names another
  // process; terminating one that has exited does nothing.
  void kill() override { TerminateProcess(process_.get(), 1); }

 private:
  ScopedHandle process_;
  const DWORD pid_;
  ScopedHandle input_;
  std::thread reader_;
  bool waited_ = false;
};

Error openNul(DWORD access, SECURITY_ATTRIBUTES& sa, ScopedHandle& out) {
  out.reset(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
  return out.valid() ? Error() : win::lastError("NUL");
}

Error makePipe(SECURITY_ATTRIBUTES& sa, ScopedHandle& readEnd, ScopedHandle& writeEnd, bool parentReads) {
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return win::lastError("CreatePipe");
  readEnd.reset(r);
  writeEnd.reset(w);
  // The parent's end is never inherited.
  if (!SetHandleInformation(parentReads ? r : w, HANDLE_FLAG_INHERIT, 0)) {
    return win::lastError("SetHandleInformation");
  }
  return Error();
}

class windowsLauncher final : public ProcessLauncher {
 public:
  Error start(const Command& command, const ProcessIO& io, std::unique_ptr<ChildProcess>& out) override {
    std::lock_guard<std::mutex> lock(startMu);
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    ScopedHandle inRead, inWrite, outRead, outWrite, nulOut;
    if (io.inputPipe) {
      if (Error e = makePipe(sa, inRead, inWrite, false)) return e;
    } else if (Error e = openNul(GENERIC_READ, sa, inRead)) {
      return e;
    }
    if (Error e = makePipe(sa, outRead, outWrite, true)) return e;
    if (!io.combineOutput) {
      if (Error e = openNul(GENERIC_WRITE, sa, nulOut)) return e;
    }
    const HANDLE stdOut = io.combineOutput ? outWrite.get() : nulOut.get();

    std::vector<HANDLE> inherited = {inRead.get(), outWrite.get()};
    if (stdOut != outWrite.get()) inherited.push_back(stdOut);
    attributeList attributes;
    if (Error e = attributes.inheritOnly(inherited)) return e;

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = inRead.get();
    si.StartupInfo.hStdOutput = stdOut;
    si.StartupInfo.hStdError = outWrite.get();
    si.lpAttributeList = attributes.list();
    DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    if (command.hidden) hideWindow(si.StartupInfo, flags);

    std::vector<std::string> all{command.program};
    all.insert(all.end(), command.args.begin(), command.args.end());
    std::wstring line = win::wide(buildCommandLine(all));
    const std::wstring program = win::wide(command.program);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &si.StartupInfo, &pi)) {
      return win::lastError("CreateProcessW " + command.program);
    }
    ScopedHandle process(pi.hProcess), thread(pi.hThread);
    if (io.inJob) adoptChild(pi.dwProcessId);
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
      const Error e = win::lastError("ResumeThread");
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), INFINITE);
      return e;
    }
    // Only the child may hold its ends, or the reader never sees the end.
    inRead.reset();
    outWrite.reset();
    nulOut.reset();
    out = std::make_unique<windowsChild>(std::move(process), pi.dwProcessId, std::move(inWrite), std::move(outRead),
                                         io.onOutput);
    return Error();
  }
};

}  // namespace

ProcessLauncher& systemLauncher() {
  static windowsLauncher launcher;
  return launcher;
}

}  // namespace gt
