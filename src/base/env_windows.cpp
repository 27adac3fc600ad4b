#include "base/env.h"
#include "base/win/win.h"

namespace gt {

std::string getEnv(const std::string& name) {
  const std::wstring w = win::wide(name);
  const DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(w.c_str(), value.data(), n);
  value.resize(got);
  return win::narrow(value);
}

}  // namespace gt
