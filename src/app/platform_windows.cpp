#include "app/platform_windows.h"

#include <imm.h>
#include <objbase.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "base/cmdline.h"
#include "base/files.h"
#include "base/log.h"
#include "journals/probes_windows.h"
#include "tray/toast_windows.h"

namespace gt {

namespace {

constexpr wchar_t kWindowClass[] = L"GravadorTavuJanela";
constexpr UINT kMessageBoxStyle = MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST;  // 0x50040
// A failed registration for the session's notices is tried again at this
// interval.
constexpr UINT_PTR kSessionRetryTimer = 1;
constexpr UINT kSessionRetryMs = 15000;

WindowsPlatform* g_platform = nullptr;  // for the console handler, which takes no context

BOOL WINAPI consoleHandler(DWORD event) {
  if (g_platform == nullptr) return FALSE;
  return g_platform->consoleEvent(event) ? TRUE : FALSE;
}

std::optional<SessionChange> sessionChangeOf(UINT msg, WPARAM code) {
  if (msg == WM_WTSSESSION_CHANGE) {
    switch (code) {
      case WTS_SESSION_LOCK:
        return SessionChange::Locked;
      case WTS_SESSION_UNLOCK:
        return SessionChange::Unlocked;
      case WTS_CONSOLE_DISCONNECT:
      case WTS_REMOTE_DISCONNECT:
        return SessionChange::Disconnected;
      case WTS_CONSOLE_CONNECT:
      case WTS_REMOTE_CONNECT:
        return SessionChange::Connected;
      default:
        return std::nullopt;
    }
  }
  if (msg == WM_POWERBROADCAST) {
    switch (code) {
      case PBT_APMSUSPEND:
        return SessionChange::Suspending;
      case PBT_APMRESUMEAUTOMATIC:
      case PBT_APMRESUMESUSPEND:
      case PBT_APMRESUMECRITICAL:
        return SessionChange::Resumed;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<WindowsPlatform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && self->handleTrayMessage(msg, wparam, lparam)) return 0;
  if (self != nullptr && self->handleSessionMessage(msg, wparam)) return msg == WM_POWERBROADCAST ? TRUE : 0;
  switch (msg) {
    case WM_CLOSE:
      // A close request (taskkill without /F): the termination signal.
      if (self != nullptr) self->requestTermination();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_DISPLAYCHANGE:
      // Monitors added, removed or set to another size: the clicks' places
      // are measured on the new recorded area from now on.
      screenChanged();
      return 0;
    case WM_ENDSESSION:
      if (wparam && self != nullptr) self->runExitOnce();
      return 0;
    case WM_TIMER:
      if (wparam == kSessionRetryTimer && self != nullptr) self->registerSessionNotices();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

}  // namespace

WindowsPlatform::WindowsPlatform(Clock& clock)
    : clock_(clock) {
  g_platform = this;
  // No window of the program takes text: without an input method, bringing
  // the window forward for the tray menu loads no IME and, under Wine, no COM
  // with it (some 0.7 MiB). Before any window exists.
  ImmDisableIME(static_cast<DWORD>(-1));
  // Started from a console, Ctrl+C and Ctrl+Break reach the program through it.
  AttachConsole(ATTACH_PARENT_PROCESS);
  SetConsoleCtrlHandler(consoleHandler, TRUE);
}

WindowsPlatform::~WindowsPlatform() {
  SetConsoleCtrlHandler(consoleHandler, FALSE);
  g_platform = nullptr;
}

bool WindowsPlatform::acquireSingleInstance() {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\GravadorTavu");
  if (mutex == nullptr) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  // Kept for the life of the process; the system releases it at the end.
  return true;
}

std::string WindowsPlatform::executableDir() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    if (buf.size() >= 32768) return "";
    buf.resize(buf.size() * 2);
  }
  return parentPath(win::narrow(buf));
}

int WindowsPlatform::monitorCount() { return metric(SM_CMONITORS); }

MessageBoxAnswer WindowsPlatform::messageBox(const std::string& text, uint32_t buttons) {
  MessageBoxAnswer answer;
  answer.code = MessageBoxW(nullptr, win::wide(text).c_str(), L"Gravador Tavu", buttons | kMessageBoxStyle);
  if (answer.code == 0) answer.error = win::lastError("MessageBoxW");
  return answer;
}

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

void WindowsPlatform::openFolder(const std::string& path) {
  const ExplorerCommand command = explorerCommand(path);
  std::wstring line = win::wide(command.line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(win::wide(command.program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

namespace {

// COM on the calling task for as long as this lives. ole32 is loaded here,
// on first use, and not at the program's start: it and what it loads cost
// some 0.7 MiB in every process that imports it, for a call that only the
// report's button makes.
class comForThisTask {
 public:
  comForThisTask() {
    const HMODULE ole32 = LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (ole32 == nullptr) return;  // the shell then works without it, or tells why
    auto init = reinterpret_cast<HRESULT(WINAPI*)(LPVOID, DWORD)>(
        reinterpret_cast<void*>(GetProcAddress(ole32, "CoInitializeEx")));
    uninit_ = reinterpret_cast<void(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(ole32, "CoUninitialize")));
    if (init == nullptr || uninit_ == nullptr) return;
    initialised_ = SUCCEEDED(init(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  }
  ~comForThisTask() {
    if (initialised_) uninit_();
  }
  comForThisTask(const comForThisTask&) = delete;
  comForThisTask& operator=(const comForThisTask&) = delete;

 private:
  void(WINAPI* uninit_)() = nullptr;
  bool initialised_ = false;
};

}  // namespace

Error WindowsPlatform::openInBrowser(const std::string& path) {
  // The shell may hand the file to COM objects on the calling task.
  const comForThisTask com;
  const std::wstring file = win::wide(path);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // Wait for the shell to hand the file over, and show no box of its own:
  // a failure comes back here and the program tells it in its own words.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  Error result;
  if (!ShellExecuteExW(&info)) result = win::lastError("ShellExecuteExW " + path);
  return result;
}

Duration WindowsPlatform::idleDuration() { return gt::idleDuration(); }

InputProbes& WindowsPlatform::probes() { return systemProbes(); }

void WindowsPlatform::runTray(std::function<void()> onReady, std::function<void()> onExit) {
  onExit_ = std::move(onExit);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);
  // A hidden top-level window, not a message-only one: only top-level windows
  // get close requests, log-off and the shell's broadcasts.
  window_ = CreateWindowExW(0, kWindowClass, L"Gravador Tavu", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance,
                            nullptr);
  if (window_ == nullptr) {
    runExitOnce();
    return;
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  registerSessionNotices();
  // The ready callback waits for the icon: when the shell is not up yet (an
  // early start at logon) the icon and the callback come with its
  // "TaskbarCreated" broadcast.
  std::thread ready;
  tray_.attach(
      window_, [&] { ready = std::thread(std::move(onReady)); },
      [this] {
        runExitOnce();
        KillTimer(window_, kSessionRetryTimer);
        // A registration is undone before its window goes.
        if (sessionNotices_) WTSUnRegisterSessionNotification(window_);
        DestroyWindow(window_);
      });
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (settings_.preTranslate(msg)) continue;  // Tab, Enter and Esc in the settings window
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  tray_.detach();
  settings_.close();  // before the source's owner ends
  if (ready.joinable()) ready.join();
  window_ = nullptr;
}

void WindowsPlatform::quitTray() { tray_.quit(); }

TrayHost& WindowsPlatform::tray() { return tray_; }

void WindowsPlatform::showSettings(const SettingsSource& source) { settings_.show(source); }

void WindowsPlatform::showNotification(const std::string& title, const std::string& body) {
  toasts_.raise(title, body);
}

void WindowsPlatform::onSessionChange(std::function<void(SessionChange)> handler) { onSession_ = std::move(handler); }

void WindowsPlatform::registerSessionNotices() {
  if (sessionNotices_) return;
  if (WTSRegisterSessionNotification(window_, NOTIFY_FOR_THIS_SESSION)) {
    sessionNotices_ = true;
    KillTimer(window_, kSessionRetryTimer);
    return;
  }
  const DWORD code = GetLastError();
  // Early at logon the terminal services may not take it yet: the timer tries
  // again until it works, and the first failure is logged.
  if (sessionRetries_++ > 0) return;
  logf("sem avisos de tela bloqueada, tentando de novo: {}",
       win::lastError("WTSRegisterSessionNotification", code).message());
  SetTimer(window_, kSessionRetryTimer, kSessionRetryMs, nullptr);
}

bool WindowsPlatform::handleSessionMessage(UINT msg, WPARAM wparam) {
  const std::optional<SessionChange> change = sessionChangeOf(msg, wparam);
  if (!change) return false;
  if (onSession_) onSession_(*change);
  return true;
}

void WindowsPlatform::runExitOnce() {
  std::call_once(exitOnce_, [this] {
    if (onExit_) onExit_();
  });
}

void WindowsPlatform::requestTermination(Duration limit) {
  Duration current = terminationLimit_.load();
  while (limit < current && !terminationLimit_.compare_exchange_weak(current, limit)) {
  }
  termination_.request();
}

bool WindowsPlatform::consoleEvent(DWORD event) {
  const bool ending = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (!ending) {
    requestTermination();  // Ctrl+C, Ctrl+Break: the system waits for us
    return true;
  }
  // Windows ends the process when this returns, and about 5 s after the event
  // in any case. The orderly close is told to be done before then; the signal
  // watcher ends the process as soon as it is, and this wait keeps the
  // process alive until then.
  requestTermination(kConsoleCloseLimit);
  std::mutex mu;
  std::condition_variable never;
  std::unique_lock<std::mutex> lock(mu);
  clock_.waitFor(lock, never, kConsoleHandlerWait, [] { return false; });
  return true;
}

void WindowsPlatform::onTermination(std::function<void()> handler) { termination_.set(std::move(handler)); }

void WindowsPlatform::endTerminationHandling() { termination_.end(); }

void WindowsPlatform::exitProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace gt
