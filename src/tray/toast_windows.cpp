#include "tray/toast_windows.h"

#include <memory>
#include <vector>

#include "recorder/child_process.h"
#include "base/log.h"
#include "tray/toast.h"
#include "base/win/win.h"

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

}  // namespace

void startToast(const std::string& title, const std::string& body, std::unique_ptr<ChildProcess>& child,
                std::function<void()> onEnd) {
  std::wstring program;
  if (Error e = findOnPath(L"powershell.exe", program)) {
    logf("notificação falhou: {} ", e.message());
    return;
  }
  // Its output and errors in one buffer, which only the child's reader task
  // touches; the same launcher as the encoder's (its own three handles and
  // nothing else of ours are inherited).
  auto output = std::make_shared<std::string>();
  ProcessIO io;
  io.combineOutput = true;
  io.onOutput = [output](std::string_view bytes) { output->append(bytes); };
  io.onExit = [output, onEnd = std::move(onEnd)](int status) {
    if (status != 0) {
      logf("notificação falhou: exit status {} {}", static_cast<DWORD>(status), trimmed(toValidUtf8(*output)));
    }
    if (onEnd) onEnd();
  };
  if (Error e = systemLauncher().start(hideWindow(Command{win::narrow(program), toastArguments(title, body)}), io,
                                       child)) {
    logf("notificação falhou: {} ", e.message());
  }
}

void runToast(const std::string& title, const std::string& body) {
  std::unique_ptr<ChildProcess> child;
  startToast(title, body, child, {});
  if (child) child->wait();
}

void ToastTasks::raise(const std::string& title, const std::string& body) {
  // Held while it starts, so that a quick end finds the toast in the list.
  std::lock_guard<std::mutex> lock(mu_);
  forgetEnded();
  auto t = std::make_unique<toast>();
  toast* self = t.get();
  startToast(title, body, t->child, [this, self] {
    {
      std::lock_guard<std::mutex> ending(mu_);
      self->ended = true;
    }
    ended_.notify_all();
  });
  if (t->child) toasts_.push_back(std::move(t));
}

void ToastTasks::forgetEnded() {
  for (auto it = toasts_.begin(); it != toasts_.end();) {
    if (!(*it)->ended) {
      ++it;
      continue;
    }
    (*it)->child->wait();  // its reader task has only the return left
    it = toasts_.erase(it);
  }
}

void ToastTasks::finish() {
  std::list<std::unique_ptr<toast>> all;
  {
    std::unique_lock<std::mutex> lock(mu_);
    auto allEnded = [this] {
      for (const auto& t : toasts_) {
        if (!t->ended) return false;
      }
      return true;
    };
    if (!allEnded()) clock_.waitFor(lock, ended_, kToastEndWait, allEnded);
    all.swap(toasts_);
  }
  for (const auto& t : all) t->child->kill();  // nothing happens to one that has ended
  for (const auto& t : all) t->child->wait();
}

}  // namespace gt
