#include "base/win/system_dll.h"

namespace gt::win {

FARPROC systemProc(const wchar_t* library, const char* name) {
  HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return nullptr;
  return GetProcAddress(module, name);
}

}  // namespace gt::win
