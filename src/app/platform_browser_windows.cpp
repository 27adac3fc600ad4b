#include "app/platform_browser_windows.h"

#include "base/win/com.h"
#include "base/win/win.h"

#include <shellapi.h>

namespace gt {

Error openWithDefaultProgram(const std::string& path) {
  // The shell may hand the file to COM objects on the calling thread.
  const win::ComForThisThread com;
  const std::wstring file = win::wide(path);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // Wait for the shell to hand the file over, and show no box of its own:
  // a failure comes back here and the program tells it in its own words.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  Error result;
  if (!ShellExecuteExW(&info)) result = win::lastError("ShellExecuteExW " + path);
  return result;
}

}  // namespace gt
