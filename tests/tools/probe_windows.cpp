// Test probe: tells the end-to-end tests where things are on the Windows
// desktop, so that they can click them with xdotool as a person would.
//
//   gt-probe.exe window TITLE   prints "window<TAB>left<TAB>top<TAB>right<TAB>bottom"
//                               for the first visible top-level window with
//                               that title, then a line per child button:
//                               "button<TAB>text<TAB>centre x<TAB>centre y",
//                               and a line per combo box item:
//                               "combo<TAB>text<TAB>chosen or empty";
//                               exit status 1 when there is no such window.
//   gt-probe.exe text TITLE     prints the texts of the window's static
//                               children (a message box's message).
//   gt-probe.exe menu           for the open popup menu, a line per item:
//                               "item<TAB>text<TAB>centre x<TAB>centre y<TAB>flags"
//                               (flags: g greyed, c checked, s separator),
//                               after a line "menu<TAB>left<TAB>top<TAB>right<TAB>bottom";
//                               the items are known only where the system
//                               shares menus between processes (not Wine).
//                               exit status 1 when no menu is open.
#include "base/win/win.h"  // windows.h comes before shellapi.h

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
  } else if (!texts && cls == "ComboBox") {
    // The items and the one chosen (the system carries these texts across
    // processes).
    const LRESULT count = SendMessageW(h, CB_GETCOUNT, 0, 0);
    const LRESULT chosen = SendMessageW(h, CB_GETCURSEL, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t item[512] = {};
      if (SendMessageW(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= 511) continue;
      SendMessageW(h, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      std::printf("combo\t%s\t%s\n", gt::win::narrow(item).c_str(), i == chosen ? "chosen" : "");
    }
  } else if (texts && cls == "Static") {
    std::printf("%s\n", windowText(h).c_str());
  }
  return TRUE;
}

}  // namespace

BOOL CALLBACK findMenu(HWND h, LPARAM p) {
  if (IsWindowVisible(h) && className(h) == "#32768") {
    *reinterpret_cast<HWND*>(p) = h;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK printMenu(HWND h, LPARAM) {
  if (IsWindowVisible(h) && className(h) == "#32768") {
    RECT box{};
    GetWindowRect(h, &box);
    std::printf("menu\t%ld\t%ld\t%ld\t%ld\n", box.left, box.top, box.right, box.bottom);
  }
  return TRUE;
}

int listMenu() {
  HWND window = nullptr;
  EnumWindows(findMenu, reinterpret_cast<LPARAM>(&window));
  if (window == nullptr) return 1;
  RECT box{};
  GetWindowRect(window, &box);
  std::printf("menu\t%ld\t%ld\t%ld\t%ld\n", box.left, box.top, box.right, box.bottom);
  HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
  if (menu == nullptr) return 1;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
    info.dwTypeData = text;
    info.cch = 255;
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    RECT r{};
    GetMenuItemRect(window, menu, static_cast<UINT>(i), &r);
    std::string flags;
    if (info.fState & MFS_GRAYED) flags += 'g';
    if (info.fState & MFS_CHECKED) flags += 'c';
    if (info.fType & MFT_SEPARATOR) flags += 's';
    std::printf("item\t%s\t%ld\t%ld\t%s\n", gt::win::narrow(text).c_str(), (r.left + r.right) / 2,
                (r.top + r.bottom) / 2, flags.c_str());
  }
  std::fflush(stdout);
  return 0;
}

int wmain(int, wchar_t**) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv != nullptr && argc == 2 && gt::win::narrow(argv[1]) == "menu") {
    LocalFree(argv);
    return listMenu();
  }
  if (argv != nullptr && argc == 2 && gt::win::narrow(argv[1]) == "menus") {
    // Every open menu's rectangle: a menu and its open submenus.
    LocalFree(argv);
    EnumWindows(printMenu, 0);
    std::fflush(stdout);
    return 0;
  }
  if (argv != nullptr && argc == 4 && gt::win::narrow(argv[1]) == "hold") {
    // Holds the file open with no sharing, as a program that has it open
    // for itself does, for the seconds given.
    const gt::win::ScopedHandle file(CreateFileW(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    const DWORD ms = static_cast<DWORD>(_wtoi(argv[3])) * 1000;
    LocalFree(argv);
    if (!file.valid()) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(ms);
    return 0;
  }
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
