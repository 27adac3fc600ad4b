#include "app/platform_display_windows.h"

#include <windows.h>

#include <string>

namespace gt {

namespace {

std::wstring desktopName(HDESK desktop) {
  wchar_t name[256] = {};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof name - sizeof name[0], &needed)) return L"";
  return name;
}

}  // namespace

bool inputDesktopIsOurs() {
  HDESK input = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (input == nullptr) {
    // The secure desktop refuses a program of the person's; any other
    // failure tells nothing, and recording goes on as before.
    return GetLastError() != ERROR_ACCESS_DENIED;
  }
  const std::wstring inputName = desktopName(input);
  CloseDesktop(input);
  const std::wstring ours = desktopName(GetThreadDesktop(GetCurrentThreadId()));
  return inputName.empty() || ours.empty() || _wcsicmp(inputName.c_str(), ours.c_str()) == 0;
}

}  // namespace gt
