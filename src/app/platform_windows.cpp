#include "app/platform_windows.h"

#include <imm.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "app/platform_browser_windows.h"
#include "app/platform_display_windows.h"
#include "app/platform_explorer_windows.h"
#include "app/platform_instance_windows.h"
#include "app/platform_message_box_windows.h"
#include "base/win/executable.h"
#include "journals/probes_windows.h"

namespace gt {

namespace {

constexpr wchar_t kWindowClass[] = L"GravadorTavuJanela";

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<WindowsPlatform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && self->handleTrayMessage(msg, wparam, lparam)) return 0;
  if (self != nullptr && self->handleSessionMessage(msg, wparam, lparam)) return msg == WM_POWERBROADCAST ? TRUE : 0;
  switch (msg) {
    case WM_CLOSE:
      // A close request (taskkill without /F): the termination signal.
      if (self != nullptr) self->requestTermination();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam && self != nullptr) self->endSession();
      return 0;
    case WM_TIMER:
      if (wparam == SessionNotices::kRetryTimer && self != nullptr) self->retrySessionNotices();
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
    : clock_(clock), console_([this](DWORD event) { return consoleEvent(event); }) {
  // No window of the program takes text: without an input method, bringing
  // the window forward for the tray menu loads no IME and, under Wine, no COM
  // with it (some 0.7 MiB). Before any window exists.
  ImmDisableIME(static_cast<DWORD>(-1));
}

WindowsPlatform::~WindowsPlatform() = default;

bool WindowsPlatform::acquireSingleInstance() { return acquireSingleInstanceMutex(); }

bool WindowsPlatform::acquireMomentGuard() { return acquireMomentMutex(); }

std::string WindowsPlatform::executableDir() { return win::executableFolder(); }

int WindowsPlatform::monitorCount() { return metric(SM_CMONITORS); }

MessageBoxAnswer WindowsPlatform::messageBox(const std::string& text, uint32_t buttons) {
  return showMessageBox(text, buttons);
}

bool WindowsPlatform::confirm(const std::string& text, const std::string& accept, const std::string& cancel) {
  if (const std::optional<bool> answer = askWithOwnButtons(text, accept, cancel)) return *answer;
  return Platform::confirm(text, accept, cancel);
}

void WindowsPlatform::openFolder(const std::string& path) { openInExplorer(path); }

Error WindowsPlatform::openInBrowser(const std::string& path) { return openWithDefaultProgram(path); }

Duration WindowsPlatform::idleDuration() { return idleSinceLastInput(); }

bool WindowsPlatform::inputOnUsersDesktop() { return inputDesktopIsOurs(); }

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
  sessionNotices_.registerFor(window_);
  // The ready callback waits for the icon: when the shell is not up yet (an
  // early start at logon) the icon and the callback come with its
  // "TaskbarCreated" broadcast.
  std::thread ready;
  tray_.attach(
      window_, [&] { ready = std::thread(std::move(onReady)); },
      [this] {
        runExitOnce();
        sessionNotices_.unregister();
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
  tray_.showNotice(title, body);
}

void WindowsPlatform::onSessionChange(std::function<void(SessionChange)> handler) { onSession_ = std::move(handler); }

bool WindowsPlatform::handleSessionMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  const std::optional<SessionChange> change = sessionChangeOf(msg, wparam, lparam);
  if (!change) return false;
  // Monitors added, removed or set to another size or scale: the clicks'
  // places are measured on the new recorded area from now on.
  if (*change == SessionChange::ScreensChanged || *change == SessionChange::DisplayOn) screenChanged();
  if (onSession_) onSession_(*change);
  return true;
}

void WindowsPlatform::runExitOnce() {
  std::call_once(exitOnce_, [this] {
    if (onExit_) onExit_();
  });
}

void WindowsPlatform::endSession() {
  lowerTerminationLimit(kEndSessionLimit);
  runExitOnce();
}

void WindowsPlatform::lowerTerminationLimit(Duration limit) {
  Duration current = terminationLimit_.load();
  while (limit < current && !terminationLimit_.compare_exchange_weak(current, limit)) {
  }
}

void WindowsPlatform::requestTermination(Duration limit) {
  lowerTerminationLimit(limit);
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
