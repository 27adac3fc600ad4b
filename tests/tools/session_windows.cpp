// Test tool: hands the program's hidden window the notices that Windows sends
// when the screen is locked, the session disconnected or the machine put to
// sleep, and when each of them ends. Wine has neither a lock screen nor sleep.
//
//   gt-session.exe lock | unlock | disconnect | connect | suspend | resume
//   gt-session.exe display WIDTH HEIGHT
//
// "display" sets the screen to a mode that EnumDisplaySettingsW lists, with
// ChangeDisplaySettingsW, as a person does in the display settings (inside
// Wine's virtual desktop it changes the desktop's size, and the system tells
// every top-level window); exit status 4 when no such mode is listed or the
// change fails. It prints the result and the time of the change (seconds
// since 1970).
//
// The message is sent, not posted, and the tool waits for the window to have
// handled it (at most 60 s), as the system waits before it suspends; "resume"
// sends both of the system's resume notices, in its order. Prints how long the
// window took, in milliseconds. Exit status 1 when the program's window is not
// there, 2 for an unknown word, 3 when the window did not answer.
#include "base/win/win.h"  // windows.h comes before wtsapi32.h

#include <wtsapi32.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

bool send(HWND window, UINT msg, WPARAM code, LPARAM param) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, msg, code, param, SMTO_NORMAL, 60000, &result) != 0;
}

}  // namespace

// Sets the screen to the listed mode of that size; 0, or 4.
int setDisplay(DWORD width, DWORD height) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i) {
    if (mode.dmPelsWidth != width || mode.dmPelsHeight != height) continue;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    FILETIME at{};
    GetSystemTimePreciseAsFileTime(&at);
    const LONG result = ChangeDisplaySettingsW(&mode, 0);
    // The result, and when the change was asked, in seconds since 1970.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(at.dwHighDateTime) << 32) | at.dwLowDateTime;
    std::printf("%ld %.3f\n", static_cast<long>(result), static_cast<double>(ticks - 116444736000000000ULL) / 1e7);
    return result == DISP_CHANGE_SUCCESSFUL ? 0 : 4;
  }
  return 4;
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"display") {
    return setDisplay(static_cast<DWORD>(_wtoi(argv[2])), static_cast<DWORD>(_wtoi(argv[3])));
  }
  if (argc != 2) return 2;
  const std::wstring word = argv[1];
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  const LPARAM id = static_cast<LPARAM>(session);
  std::vector<std::pair<UINT, WPARAM>> notices;
  if (word == L"lock") {
    notices = {{WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK}};
  } else if (word == L"unlock") {
    notices = {{WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK}};
  } else if (word == L"disconnect") {
    notices = {{WM_WTSSESSION_CHANGE, WTS_REMOTE_DISCONNECT}};
  } else if (word == L"connect") {
    notices = {{WM_WTSSESSION_CHANGE, WTS_REMOTE_CONNECT}};
  } else if (word == L"suspend") {
    notices = {{WM_POWERBROADCAST, PBT_APMSUSPEND}};
  } else if (word == L"resume") {
    notices = {{WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC}, {WM_POWERBROADCAST, PBT_APMRESUMESUSPEND}};
  } else {
    return 2;
  }
  HWND window = FindWindowW(L"GravadorTavuJanela", nullptr);
  if (window == nullptr) return 1;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [msg, code] : notices) {
    if (!send(window, msg, code, msg == WM_WTSSESSION_CHANGE ? id : 0)) return 3;
  }
  const auto took = std::chrono::steady_clock::now() - start;
  std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  return 0;
}
