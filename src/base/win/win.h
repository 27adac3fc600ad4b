// Small Win32 helpers shared by the platform units: text conversion, error
// text, and move-only owners for handles.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/utf.h"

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

// Owner of a kernel HANDLE; null and INVALID_HANDLE_VALUE are both "no handle".
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE h) : h_(h) {}
  ~ScopedHandle() { reset(); }
  ScopedHandle(ScopedHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  ScopedHandle& operator=(ScopedHandle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (valid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace gt::win
