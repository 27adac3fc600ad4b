#include "app/platform_message_box_windows.h"

#include "base/win/system_dll.h"
#include "base/win/win.h"

#include <commctrl.h>

namespace gt {

namespace {
constexpr UINT kMessageBoxStyle = MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST;  // 0x50040

// The task dialog comes topmost and in front, as the message boxes do: the
// program has no window of its own that it could stand on.
HRESULT CALLBACK inFront(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR) {
  if (notification == TDN_CREATED) {
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(dialog);
  }
  return S_OK;
}
}  // namespace

MessageBoxAnswer showMessageBox(const std::string& text, uint32_t buttons) {
  MessageBoxAnswer answer;
  answer.code = MessageBoxW(nullptr, win::wide(text).c_str(), L"Gravador Tavu", buttons | kMessageBoxStyle);
  if (answer.code == 0) answer.error = win::lastError("MessageBoxW");
  return answer;
}

std::optional<bool> askWithOwnButtons(const std::string& text, const std::string& accept, const std::string& cancel) {
  // Only common controls 6, which the program's manifest asks for, has it;
  // looked up on first use, as nothing else of the program needs the DLL.
  static const auto taskDialog =
      win::systemFunction<decltype(::TaskDialogIndirect)>(L"comctl32.dll", "TaskDialogIndirect");
  if (taskDialog == nullptr) return std::nullopt;
  constexpr int kAccept = 100, kCancel = 101;
  const std::wstring body = win::wide(text), yes = win::wide(accept), no = win::wide(cancel);
  const TASKDIALOG_BUTTON buttons[] = {{kAccept, yes.c_str()}, {kCancel, no.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = L"Gravador Tavu";
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszContent = body.c_str();
  config.cButtons = 2;
  config.pButtons = buttons;
  config.nDefaultButton = kCancel;
  config.pfCallback = inFront;
  int chosen = 0;
  if (FAILED(taskDialog(&config, &chosen, nullptr, nullptr))) return std::nullopt;
  return chosen == kAccept;
}

}  // namespace gt
