#include "tray/search_window.h"

#include "base/log.h"
#include "base/win/win.h"

namespace gt {

namespace {

constexpr wchar_t kWindowClass[] = L"GravadorTavuProcura";
constexpr int kEditId = 100;
constexpr int kMaxChars = 200;

struct searchState {
  HWND edit = nullptr;
  bool done = false;
  bool accepted = false;
  std::wstring text;
};

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* state = reinterpret_cast<searchState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_COMMAND:
      if (state == nullptr) break;
      if (LOWORD(wp) == IDOK) {
        const int n = GetWindowTextLengthW(state->edit);
        state->text.assign(static_cast<size_t>(n) + 1, L'\0');
        GetWindowTextW(state->edit, state->text.data(), n + 1);
        state->text.resize(static_cast<size_t>(n));
        state->accepted = true;
        state->done = true;
        return 0;
      }
      if (LOWORD(wp) == IDCANCEL) {
        state->done = true;
        return 0;
      }
      break;
    case WM_CLOSE:
      if (state != nullptr) state->done = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The message font of the system, as the system's own dialogs use.
HFONT messageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

}  // namespace

std::optional<std::string> askSearchText() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    logf("não abriu a janela de procura: {}", win::lastError("RegisterClassExW").message());
    return std::nullopt;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };

  searchState state;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT frame{0, 0, px(440), px(150)};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME | WS_EX_TOPMOST);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_CONTROLPARENT, kWindowClass,
                                L"Procurar — Gravador Tavu", style, work.left + (work.right - work.left - w) / 2,
                                work.top + (work.bottom - work.top - h) / 2, w, h, nullptr, nullptr, instance, &state);
  if (window == nullptr) {
    logf("não abriu a janela de procura: {}", win::lastError("CreateWindowExW").message());
    return std::nullopt;
  }
  HFONT font = messageFont();
  auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD childStyle, int x, int y, int cw, int ch, int id,
                   DWORD ex = 0) {
    HWND c = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | childStyle, px(x), px(y), px(cw), px(ch), window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (c != nullptr && font != nullptr) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return c;
  };
  child(L"STATIC", L"Procurar nos títulos das janelas e nos programas de todos os dias:", 0, 14, 12, 412, 20, -1);
  state.edit = child(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, 14, 36, 412, 24, kEditId, WS_EX_CLIENTEDGE);
  child(L"STATIC", L"Letras maiúsculas e acentos não fazem diferença.", 0, 14, 66, 412, 20, -1);
  child(L"BUTTON", L"Procurar", WS_TABSTOP | BS_DEFPUSHBUTTON, 236, 106, 92, 28, IDOK);
  child(L"BUTTON", L"Cancelar", WS_TABSTOP | BS_PUSHBUTTON, 334, 106, 92, 28, IDCANCEL);
  if (state.edit != nullptr) SendMessageW(state.edit, EM_SETLIMITTEXT, kMaxChars, 0);

  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  if (state.edit != nullptr) SetFocus(state.edit);
  MSG msg;
  while (!state.done) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) break;
    // Enter is "Procurar", Esc "Cancelar" and Tab moves between the fields.
    if (!IsDialogMessageW(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  DestroyWindow(window);
  if (font != nullptr) DeleteObject(font);
  if (!state.accepted) return std::nullopt;
  return win::narrow(state.text);
}

}  // namespace gt
