#include "base/thread_name.h"
#include "base/win/system_dll.h"
#include "base/win/win.h"

namespace gt {

void nameThisThread(const char* name) {
  // SetThreadDescription came with Windows 10 1607; earlier systems go
  // without. The toolchain's headers do not declare it.
  using SetThreadDescriptionFn = HRESULT WINAPI(HANDLE, PCWSTR);
  static const auto fn = win::systemFunction<SetThreadDescriptionFn>(L"kernel32.dll", "SetThreadDescription");
  if (fn != nullptr) fn(GetCurrentThread(), win::wide(name).c_str());
}

}  // namespace gt
