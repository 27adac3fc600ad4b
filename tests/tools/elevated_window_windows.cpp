// A stand-in for a window that runs elevated ("Executar como administrador"),
// for the tests of the typing journal. Wine runs every process at the same
// integrity level and has no UIPI, so what the program meets on Windows is
// made here the one way Wine allows: the token of this process refuses to be
// queried by others, as an elevated process's token refuses a program at
// medium integrity (OpenProcessToken fails with ERROR_ACCESS_DENIED while
// OpenProcess with the limited query right succeeds). The window holds a
// text box that takes the foreground and the keys, and closes after a while:
//
//   gt-elevated-window.exe <title> <seconds>

#include "base/win/win.h"  // windows.h comes before aclapi.h

#include <aclapi.h>

#include <cstdlib>
#include <string>

#include "tool_args_windows.h"

namespace {

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_SIZE) {
    if (HWND edit = GetWindow(hwnd, GW_CHILD)) MoveWindow(edit, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
    return 0;
  }
  if (msg == WM_SETFOCUS) {
    if (HWND edit = GetWindow(hwnd, GW_CHILD)) SetFocus(edit);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// An empty, protected DACL on our own token: nobody else may open it.
bool refuseTokenQueries() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), WRITE_DAC | READ_CONTROL, &token)) return false;
  ACL acl;
  bool done = InitializeAcl(&acl, sizeof acl, ACL_REVISION) &&
              SetSecurityInfo(token, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &acl, nullptr) == ERROR_SUCCESS;
  CloseHandle(token);
  return done;
}

}  // namespace

int wmain(int, wchar_t**) {
  const std::vector<std::wstring> argv = gt::test::toolArguments();
  if (argv.size() != 3) return 121;
  const std::wstring title = argv[1];
  const UINT seconds = static_cast<UINT>(std::wcstoul(argv[2].c_str(), nullptr, 10));
  if (!refuseTokenQueries()) return 122;

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"GtElevatedWindow";
  if (RegisterClassW(&wc) == 0) return 123;
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 340, 140, 520, 300, nullptr,
                              nullptr, instance, nullptr);
  if (hwnd == nullptr) return 124;
  CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 520, 300, hwnd, nullptr, instance,
                  nullptr);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  UpdateWindow(hwnd);
  SetTimer(hwnd, 1, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
