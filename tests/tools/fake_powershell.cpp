// A stand-in for Windows PowerShell, built as powershell.exe into a folder of
// its own, for the toast tests under Wine (which has no PowerShell). It checks
// the six arguments of a toast, decodes the encoded command (base64 of
// UTF-16LE) and writes the script as UTF-8 to the file named by
// GT_FAKE_POWERSHELL_OUT. GT_FAKE_POWERSHELL_EXIT chooses the exit status; a
// non-zero one comes with a line on each output stream.
// GT_FAKE_POWERSHELL_SLEEP_MS makes it take its time first.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring env(const wchar_t* name) {
  wchar_t buf[32768];
  const DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  return n == 0 || n >= 32768 ? L"" : std::wstring(buf, n);
}

bool decodeBase64(const std::wstring& text, std::string& out) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return false;
  uint32_t bits = 0;
  int count = 0;
  size_t padding = 0;
  for (const wchar_t c : text) {
    if (c == L'=') {
      ++padding;
      bits <<= 6;
    } else {
      if (padding > 0) return false;
      const size_t v = c < 128 ? alphabet.find(static_cast<char>(c)) : std::string::npos;
      if (v == std::string::npos) return false;
      bits = (bits << 6) | static_cast<uint32_t>(v);
    }
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (padding > 2) return false;
  out.resize(out.size() - padding);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const wchar_t* expected[] = {L"-NoProfile", L"-NonInteractive", L"-WindowStyle", L"Hidden", L"-EncodedCommand"};
  if (argc != 7) {
    std::fprintf(stderr, "esperava 6 argumentos, veio %d\n", argc - 1);
    return 9;
  }
  for (int i = 0; i < 5; ++i) {
    if (std::wcscmp(argv[i + 1], expected[i]) != 0) {
      std::fprintf(stderr, "argumento %d errado\n", i + 1);
      return 9;
    }
  }
  std::string utf16;
  if (!decodeBase64(argv[6], utf16) || utf16.size() % 2 != 0) {
    std::fprintf(stderr, "base64 inválido\n");
    return 9;
  }
  std::wstring script;
  for (size_t i = 0; i < utf16.size(); i += 2) {
    script += static_cast<wchar_t>(static_cast<unsigned char>(utf16[i]) |
                                   (static_cast<unsigned char>(utf16[i + 1]) << 8));
  }
  const std::wstring sleep = env(L"GT_FAKE_POWERSHELL_SLEEP_MS");
  if (!sleep.empty()) Sleep(static_cast<DWORD>(std::wcstoul(sleep.c_str(), nullptr, 10)));

  const std::wstring outPath = env(L"GT_FAKE_POWERSHELL_OUT");
  if (!outPath.empty()) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, script.data(), static_cast<int>(script.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, script.data(), static_cast<int>(script.size()), utf8.data(), n, nullptr,
                        nullptr);
    HANDLE f = CreateFileW(outPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 8;
    DWORD written = 0;
    WriteFile(f, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(f);
  }

  const int status = static_cast<int>(std::wcstol(env(L"GT_FAKE_POWERSHELL_EXIT").c_str(), nullptr, 10));
  if (status != 0) {
    std::fputs("  primeira parte, ", stdout);
    std::fflush(stdout);
    std::fputs("segunda parte\r\n", stderr);
    std::fflush(stderr);
  }
  return status;
}
