#include "base/thread_name.h"
#include "base/win/win.h"

namespace gt {

void nameThisThread(const char* name) {
  // SetThreadDescription came with Windows 10 1607; earlier systems go without.
  using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto fn = [] {
    HMODULE kernel32 = LoadLibraryExW(L"kernel32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    FARPROC proc = kernel32 != nullptr ? GetProcAddress(kernel32, "SetThreadDescription") : nullptr;
    return reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(proc));
  }();
  if (fn != nullptr) fn(GetCurrentThread(), win::wide(name).c_str());
}

}  // namespace gt
