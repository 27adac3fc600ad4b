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
Error runPowerShell(const std::vector<std::string>& args, std::string& output, DWORD& exitCode, ToastRun* run) {
  std::wstring program;
  if (Error e = findOnPath(L"powershell.exe", program)) return e;
  ProcessIO io;
  io.combineOutput = true;
  io.onOutput = [&output](std::string_view bytes) { output.append(bytes); };
  std::unique_ptr<ChildProcess> child;
  if (Error e = systemLauncher().start(hideWindow(Command{win::narrow(program), args}), io, child)) return e;
  if (run != nullptr && !run->attach(child.get())) child->kill();  // cancelled while it started
  exitCode = static_cast<DWORD>(child->wait());
  if (run != nullptr) run->attach(nullptr);
  return Error();
}

}  // namespace

void ToastRun::cancel() {
  std::lock_guard<std::mutex> lock(mu_);
  cancelled_ = true;
  if (child_ != nullptr) child_->kill();
}

bool ToastRun::attach(ChildProcess* child) {
  std::lock_guard<std::mutex> lock(mu_);
  child_ = cancelled_ ? nullptr : child;
  return !cancelled_;
}

void runToast(const std::string& title, const std::string& body, ToastRun* run) {
  std::string output;
  DWORD exitCode = 0;
  Error error = runPowerShell(toastArguments(title, body), output, exitCode, run);
  if (!error && exitCode != 0) error = Error("exit status " + std::to_string(exitCode), static_cast<int>(exitCode));
  if (error) logf("notificação falhou: {} {}", error.message(), trimmed(toValidUtf8(output)));
}

void ToastTasks::raise(const std::string& title, const std::string& body) {
  std::lock_guard<std::mutex> lock(mu_);
  joinEnded();
  auto t = std::make_unique<task>();
  task* self = t.get();
  self->thread = std::thread([this, self, title, body] {
    runToast(title, body, &self->run);
    {
      std::lock_guard<std::mutex> ending(mu_);
      self->ended = true;
    }
    ended_.notify_all();
  });
  tasks_.push_back(std::move(t));
}

void ToastTasks::joinEnded() {
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if (!(*it)->ended) {
      ++it;
      continue;
    }
    (*it)->thread.join();  // it has only the return left
    it = tasks_.erase(it);
  }
}

void ToastTasks::finish() {
  std::list<std::unique_ptr<task>> all;
  {
    std::unique_lock<std::mutex> lock(mu_);
    auto allEnded = [this] {
      for (const auto& t : tasks_) {
        if (!t->ended) return false;
      }
      return true;
    };
    if (!allEnded()) clock_.waitFor(lock, ended_, kToastEndWait, allEnded);
    all.swap(tasks_);
  }
  for (const auto& t : all) t->run.cancel();
  for (const auto& t : all) t->thread.join();
}

}  // namespace gt
