// Child processes on Windows: CreateProcessW with pipes, each child given
// exactly its three standard handles and, when it belongs there, created
// straight into the program's kill-on-close job: a child that was created
// first and put into the job afterwards would outlive a program killed in
// between, suspended and out of anyone's reach.
#include "base/win/win.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "base/cmdline.h"
#include "base/win/job.h"
#include "base/log.h"
#include "recorder/child_process.h"
#include "recorder/child_process_windows.h"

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

// The attributes a child is created with: the handles it inherits, and the
// job it is born in.
class attributeList {
 public:
  attributeList() = default;
  ~attributeList() {
    if (initialised_) DeleteProcThreadAttributeList(list());
  }
  attributeList(const attributeList&) = delete;
  attributeList& operator=(const attributeList&) = delete;

  // handles and job must outlive the list; job may be null.
  Error make(std::vector<HANDLE>& handles, HANDLE* job) {
    const DWORD count = job != nullptr ? 2 : 1;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    buf_.resize(size);
    if (!InitializeProcThreadAttributeList(list(), count, 0, &size)) {
      return win::lastError("InitializeProcThreadAttributeList");
    }
    initialised_ = true;
    if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return win::lastError("UpdateProcThreadAttribute");
    }
    if (job != nullptr &&
        !UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, job, sizeof(HANDLE), nullptr, nullptr)) {
      return win::lastError("UpdateProcThreadAttribute");
    }
    return Error();
  }
  LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data()); }

 private:
  std::vector<char> buf_;
  bool initialised_ = false;
};

std::mutex seamMu;
childStartSeam seam;

childStartSeam currentSeam() {
  std::lock_guard<std::mutex> lock(seamMu);
  return seam;
}

// False once the system has refused to create a child into a job (before
// Windows 10): children are then created suspended and put into the job
// before they run, which a kill in between leaves behind.
std::atomic<bool> bornInJob{true};

// The errors with which CreateProcessW refuses an attribute it does not know.
bool refusedAttribute(DWORD code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION;
}

// The child's output is read from our end of a named pipe opened for
// overlapped reads: one task per child waits at once for the output and for
// the exit, so the exit is seen even while the output is held open
// elsewhere, and no second task waits for the process.
class windowsChild final : public ChildProcess {
 public:
  windowsChild(ScopedHandle process, DWORD pid, ScopedHandle input, ScopedHandle output,
               std::function<void(std::string_view)> onOutput, std::function<void(int)> onExit)
      : process_(std::move(process)), pid_(pid), input_(std::move(input)) {
    reader_ = std::thread([this, out = std::move(output), onOutput = std::move(onOutput),
                           onExit = std::move(onExit)] {
      readUntilExit(out.get(), onOutput);
      DWORD code = 0;
      GetExitCodeProcess(process_.get(), &code);
      if (onExit) onExit(static_cast<int>(code));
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
  // Hands the output over as it comes, until the child has exited and its
  // output has ended. Once it has exited, what it wrote is still read; a pipe
  // that another process keeps open is given up after a short while.
  void readUntilExit(HANDLE out, const std::function<void(std::string_view)>& onOutput) {
    ScopedHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done.valid()) {
      WaitForSingleObject(process_.get(), INFINITE);
      return;
    }
    char buf[4096];
    bool exited = false;
    for (;;) {
      OVERLAPPED ov{};
      ov.hEvent = done.get();
      DWORD n = 0;
      if (ReadFile(out, buf, sizeof buf, &n, &ov)) {
        if (n > 0 && onOutput) onOutput(std::string_view(buf, n));
        continue;
      }
      if (GetLastError() != ERROR_IO_PENDING) break;  // ERROR_BROKEN_PIPE: the output has ended
      HANDLE both[] = {done.get(), process_.get()};
      DWORD woke = WaitForMultipleObjects(exited ? 1 : 2, both, FALSE, exited ? kDrainAfterExitMs : INFINITE);
      if (woke == WAIT_OBJECT_0 + 1) {
        exited = true;  // the read goes on: its end may still bring what was written last
        woke = WaitForSingleObject(done.get(), kDrainAfterExitMs);
      }
      if (woke != WAIT_OBJECT_0) {
        CancelIoEx(out, &ov);
        GetOverlappedResult(out, &ov, &n, TRUE);  // buf and ov stay ours until the read has ended
        break;
      }
      if (!GetOverlappedResult(out, &ov, &n, FALSE)) break;
      if (n > 0 && onOutput) onOutput(std::string_view(buf, n));
    }
    WaitForSingleObject(process_.get(), INFINITE);
  }

  static constexpr DWORD kDrainAfterExitMs = 1000;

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

// The input pipe: the child reads, we write; our end is never inherited.
Error makeInputPipe(SECURITY_ATTRIBUTES& sa, ScopedHandle& childEnd, ScopedHandle& ourEnd) {
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return win::lastError("CreatePipe");
  childEnd.reset(r);
  ourEnd.reset(w);
  if (!SetHandleInformation(w, HANDLE_FLAG_INHERIT, 0)) return win::lastError("SetHandleInformation");
  return Error();
}

// The output pipe: our end reads overlapped, the child's end is an ordinary
// handle. The name is ours alone: the first instance, one instance only,
// local clients only; the default security lets no other user write to it.
Error makeOutputPipe(SECURITY_ATTRIBUTES& sa, ScopedHandle& readEnd, ScopedHandle& writeEnd) {
  static std::atomic<unsigned> serial{0};
  const std::wstring name = L"\\\\.\\pipe\\GravadorTavu-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(serial.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount64());
  readEnd.reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                 4096, 0, nullptr));
  if (!readEnd.valid()) return win::lastError("CreateNamedPipeW");
  writeEnd.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!writeEnd.valid()) return win::lastError("CreateFileW pipe");
  return Error();
}

class windowsLauncher final : public ProcessLauncher {
 public:
  Error start(const Command& command, const ProcessIO& io, std::unique_ptr<ChildProcess>& out) override {
    std::lock_guard<std::mutex> lock(startMu);
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    ScopedHandle inRead, inWrite, outRead, outWrite, nulOut;
    if (io.inputPipe) {
      if (Error e = makeInputPipe(sa, inRead, inWrite)) return e;
    } else if (Error e = openNul(GENERIC_READ, sa, inRead)) {
      return e;
    }
    if (Error e = makeOutputPipe(sa, outRead, outWrite)) return e;
    if (!io.combineOutput) {
      if (Error e = openNul(GENERIC_WRITE, sa, nulOut)) return e;
    }
    const HANDLE stdOut = io.combineOutput ? outWrite.get() : nulOut.get();

    std::vector<HANDLE> inherited = {inRead.get(), outWrite.get()};
    if (stdOut != outWrite.get()) inherited.push_back(stdOut);

    std::vector<std::string> all{command.program};
    all.insert(all.end(), command.args.begin(), command.args.end());
    const std::wstring commandLine = win::wide(buildCommandLine(all));
    const std::wstring program = win::wide(command.program);
    const childStartSeam test = currentSeam();

    // How this child is put into the job: created in it, or created
    // suspended and then put in it, or not at all.
    enum class joining { born, after, none };
    HANDLE job = io.inJob ? programJob() : nullptr;
    joining how = job == nullptr ? joining::none
                  : bornInJob.load() && !test.joinAfterCreation ? joining::born
                                                                 : joining::after;
    ScopedHandle process, thread;
    DWORD pid = 0;
    for (;;) {
      attributeList attributes;
      if (Error e = attributes.make(inherited, how == joining::born ? &job : nullptr)) return e;
      STARTUPINFOEXW si{};
      si.StartupInfo.cb = sizeof si;
      si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
      si.StartupInfo.hStdInput = inRead.get();
      si.StartupInfo.hStdOutput = stdOut;
      si.StartupInfo.hStdError = outWrite.get();
      si.lpAttributeList = attributes.list();
      DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
      if (how == joining::after) flags |= CREATE_SUSPENDED;
      if (io.lowestPriority) flags |= IDLE_PRIORITY_CLASS;
      if (command.hidden) hideWindow(si.StartupInfo, flags);
      std::wstring line = commandLine;
      PROCESS_INFORMATION pi{};
      if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                          &si.StartupInfo, &pi)) {
        const DWORD code = GetLastError();
        if (how == joining::born && refusedAttribute(code)) {
          logf("processo filho criado fora do job object e posto nele em seguida: {}",
               win::lastError("PROC_THREAD_ATTRIBUTE_JOB_LIST", code).message());
          bornInJob = false;
          how = joining::after;
          continue;
        }
        return win::lastError("CreateProcessW " + command.program, code);
      }
      process.reset(pi.hProcess);
      thread.reset(pi.hThread);
      pid = pi.dwProcessId;
      // The creation flag gives the priority on Windows from the first
      // instruction; Wine leaves it aside, and takes it set on the process.
      if (io.lowestPriority) (void)SetPriorityClass(process.get(), IDLE_PRIORITY_CLASS);
      if (test.created != nullptr) test.created(pid);
      if (how != joining::after) break;
      const Error joined = test.joinFails ? Error("AssignProcessToJobObject") : joinProgramJob(process.get());
      if (!joined) {
        if (ResumeThread(thread.get()) != static_cast<DWORD>(-1)) break;
        const Error e = win::lastError("ResumeThread");
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
        return e;
      }
      // Never left suspended: this one ends before it has run, and the child
      // is started again outside the job, as the program ran before it had one.
      logf("processo filho fora do job object: {}", joined.message());
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), INFINITE);
      how = joining::none;
    }
    // Only the child may hold its ends, or the reader never sees the end.
    inRead.reset();
    outWrite.reset();
    nulOut.reset();
    out = std::make_unique<windowsChild>(std::move(process), pid, std::move(inWrite), std::move(outRead), io.onOutput,
                                         io.onExit);
    return Error();
  }
};

}  // namespace

void setChildStartSeam(const childStartSeam& replacement) {
  std::lock_guard<std::mutex> lock(seamMu);
  seam = replacement;
}

ProcessLauncher& systemLauncher() {
  static windowsLauncher launcher;
  return launcher;
}

}  // namespace gt
