// Functions of Windows' own DLLs looked up at run time, from the system
// folder only (never the program's folder or the working folder), each typed
// by the declaration the SDK gives it. Used for what not every Windows has,
// and for what the program wants loaded only when it is first needed.
#pragma once

#include <windows.h>

namespace gt::win {

// The address of name in the system DLL library, which stays loaded for the
// life of the process; null when either is missing.
FARPROC systemProc(const wchar_t* library, const char* name);

// The function as the type F (a function type, say decltype(::GetTickCount));
// null when it is missing.
template <typename F>
F* systemFunction(const wchar_t* library, const char* name) {
  return reinterpret_cast<F*>(reinterpret_cast<void*>(systemProc(library, name)));
}

}  // namespace gt::win
