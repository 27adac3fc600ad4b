// The memory baseline of the benchmark: a Win32 program that does nothing but
// wait in its message loop behind a hidden window, built like the program
// (static, same toolchain). Ends on a close request or WM_QUIT.
#include <windows.h>

namespace {

LRESULT CALLBACK windowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, msg, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"GravadorTavuBenchIdle";
  RegisterClassExW(&wc);
  if (CreateWindowExW(0, wc.lpszClassName, L"bench idle", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance,
                      nullptr) == nullptr) {
    return 1;
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
