#include "app/platform_console_windows.h"

#include <atomic>

namespace gt {

namespace {

// The system's console handler takes no context.
std::atomic<std::function<bool(DWORD)>*> g_handler{nullptr};

BOOL WINAPI consoleHandler(DWORD event) {
  std::function<bool(DWORD)>* handler = g_handler.load();
  return handler != nullptr && (*handler)(event) ? TRUE : FALSE;
}

}  // namespace

ConsoleEvents::ConsoleEvents(std::function<bool(DWORD)> handler) : handler_(std::move(handler)) {
  g_handler = &handler_;
  // Started from a console, Ctrl+C and Ctrl+Break reach the program through it.
  AttachConsole(ATTACH_PARENT_PROCESS);
  SetConsoleCtrlHandler(consoleHandler, TRUE);
}

ConsoleEvents::~ConsoleEvents() {
  SetConsoleCtrlHandler(consoleHandler, FALSE);
  g_handler = nullptr;
}

}  // namespace gt
