// Test probe: tells the end-to-end tests where things are on the Windows
// desktop, so that they can click them with xdotool as a person would.
//
//   gt-probe.exe window TITLE   prints "window<TAB>left<TAB>top<TAB>right<TAB>bottom"
//                               for the first visible top-level window with
//                               that title, then a line per child button:
//                               "button<TAB>text<TAB>centre x<TAB>centre y";
//                               exit status 1 when there is no such window.
//   gt-probe.exe text TITLE     prints the texts of the window's static
//                               children (a message box's message).
#include "win_windows.h"  // windows.h comes before shellapi.h

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string windowText(HWND h) {
  const int n = GetWindowTextLengthW(h);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  w.resize(static_cast<size_t>(GetWindowTextW(h, w.data(), n + 1)));
  return gt::win::narrow(w);
}

std::string className(HWND h) {
  wchar_t buf[256];
  const int n = GetClassNameW(h, buf, 256);
  return gt::win::narrow(std::wstring(buf, static_cast<size_t>(n > 0 ? n : 0)));
}

struct Search {
  std::string title;
  HWND found = nullptr;
};

BOOL CALLBACK findTop(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  if (IsWindowVisible(h) && windowText(h) == s->title) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK listChild(HWND h, LPARAM p) {
  const bool texts = p != 0;
  const std::string cls = className(h);
  if (!IsWindowVisible(h)) return TRUE;
  if (!texts && cls == "Button") {
    RECT r;
    GetWindowRect(h, &r);
    std::printf("button\t%s\t%ld\t%ld\n", windowText(h).c_str(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  } else if (texts && cls == "Static") {
    std::printf("%s\n", windowText(h).c_str());
  }
  return TRUE;
}

}  // namespace

int wmain(int, wchar_t**) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3) return 2;
  const std::string verb = gt::win::narrow(argv[1]);
  Search s{gt::win::narrow(argv[2])};
  LocalFree(argv);
  EnumWindows(findTop, reinterpret_cast<LPARAM>(&s));
  if (s.found == nullptr) return 1;
  if (verb == "window") {
    RECT r;
    GetWindowRect(s.found, &r);
    std::printf("window\t%ld\t%ld\t%ld\t%ld\n", r.left, r.top, r.right, r.bottom);
    EnumChildWindows(s.found, listChild, 0);
  } else if (verb == "text") {
    EnumChildWindows(s.found, listChild, 1);
  } else {
    return 2;
  }
  std::fflush(stdout);
  return 0;
}
