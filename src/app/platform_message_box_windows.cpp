#include "app/platform_message_box_windows.h"

#include "base/win/win.h"

namespace gt {

namespace {
constexpr UINT kMessageBoxStyle = MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST;  // 0x50040
}  // namespace

MessageBoxAnswer showMessageBox(const std::string& text, uint32_t buttons) {
  MessageBoxAnswer answer;
  answer.code = MessageBoxW(nullptr, win::wide(text).c_str(), L"Gravador Tavu", buttons | kMessageBoxStyle);
  if (answer.code == 0) answer.error = win::lastError("MessageBoxW");
  return answer;
}

}  // namespace gt
