// Test tool: hands the program's hidden window the notices that Windows sends
// when the screen is locked, the session disconnected or the machine put to
// sleep, and when each of them ends. Wine has neither a lock screen nor sleep.
//
//   gt-session.exe lock | unlock | disconnect | connect | suspend | resume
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

int wmain(int argc, wchar_t** argv) {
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
