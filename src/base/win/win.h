// Small Win32 helpers shared by the Windows units: text conversion, error
// text, and (through scoped_handle.h) move-only owners for handles.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/utf.h"
#include "base/win/scoped_handle.h"

namespace gt::win {

inline std::wstring wide(std::string_view s) {
  const std::u16string u = toUtf16(s);
  return std::wstring(u.begin(), u.end());
}

inline std::string narrow(std::wstring_view s) {
  return fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}

// The system's text for an error code, without the trailing line break.
std::string errorText(DWORD code);
// An Error with "what: system text" and the code.
Error lastError(const std::string& what, DWORD code = GetLastError());

}  // namespace gt::win
