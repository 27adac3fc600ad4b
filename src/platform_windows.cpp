#include "platform_windows.h"

#include <wtsapi32.h>

#include <optional>
#include <thread>

#include "cmdline.h"
#include "files.h"
#include "log.h"
#include "activity_windows.h"
#include "toast_windows.h"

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
  g_platform->requestTermination();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process when this returns: give the orderly close
    // the time it needs; the signal watcher ends the process itself.
    Sleep(20000);
  }
  return TRUE;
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

WindowsPlatform::WindowsPlatform()
    : terminate_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  g_platform = this;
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

void WindowsPlatform::openFolder(const std::string& path) {
  std::wstring line = win::wide(buildCommandLine({"explorer.exe", path}));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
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
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  tray_.detach();
  if (ready.joinable()) ready.join();
  window_ = nullptr;
}

void WindowsPlatform::quitTray() { tray_.quit(); }

TrayHost& WindowsPlatform::tray() { return tray_; }

void WindowsPlatform::showNotification(const std::string& title, const std::string& body) { raiseToast(title, body); }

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

void WindowsPlatform::requestTermination() { SetEvent(terminate_.get()); }

bool WindowsPlatform::waitForTermination() {
  HANDLE events[] = {terminate_.get(), cancel_.get()};
  return WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void WindowsPlatform::cancelTerminationWait() { SetEvent(cancel_.get()); }

void WindowsPlatform::exitProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace gt
