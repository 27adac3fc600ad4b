// A window for the private-window tests: filled with one colour that nothing
// else on the test desktop has, titled as the test asks, shown without taking
// the foreground from the program in front, and closed after a while. It
// writes to the record file the moments (Unix milliseconds) it was on the
// screen and when it went:
//
//   gt-private-window.exe <record file> <title> <shown|minimised> <seconds> [<left> <top>]
//
//   mostrada <ms>   the window is shown and painted
//   fechada <ms>    it is destroyed

#include "base/win/win.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "base/files.h"
#include "tool_args_windows.h"

namespace {

// Magenta: far from the desktop's, Notepad's and the taskbar's colours in
// every channel, and kept as such through the encoder's 4:2:0 colour.
constexpr COLORREF kColour = RGB(255, 0, 255);

std::string unixMillis() {
  using namespace std::chrono;
  return std::to_string(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int wmain(int, wchar_t**) {
  const std::vector<std::wstring> argv = gt::test::toolArguments();
  if (argv.size() != 5 && argv.size() != 7) return 121;
  const std::string record = gt::win::narrow(argv[1]);
  const std::wstring title = argv[2];
  const bool minimised = argv[3] == L"minimised";
  const UINT seconds = static_cast<UINT>(std::wcstoul(argv[4].c_str(), nullptr, 10));
  // Where on the virtual screen, a second monitor's place for one.
  const int left = argv.size() == 7 ? static_cast<int>(std::wcstol(argv[5].c_str(), nullptr, 10)) : 300;
  const int top = argv.size() == 7 ? static_cast<int>(std::wcstol(argv[6].c_str(), nullptr, 10)) : 120;

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hbrBackground = CreateSolidBrush(kColour);
  wc.lpszClassName = L"GtPrivateWindow";
  if (RegisterClassW(&wc) == 0) return 122;
  // Topmost so that it is seen over the program in front, which keeps the
  // foreground.
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                              left, top, 480, 360, nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return 123;
  ShowWindow(hwnd, minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
  GdiFlush();
  if (gt::appendLine(record, "mostrada " + unixMillis())) return 124;
  SetTimer(hwnd, 1, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return gt::appendLine(record, "fechada " + unixMillis()) ? 125 : 0;
}
