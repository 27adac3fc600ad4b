#include "tray/tray_windows.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "tray/icons.h"

namespace gt {

namespace {

constexpr UINT kIconMessage = WM_APP + 10;   // the shell's mouse messages for our icon
constexpr UINT kRefreshMessage = WM_APP + 11;  // the icon or the tooltip changed
constexpr UINT kQuitMessage = WM_APP + 12;
constexpr UINT kNoticeMessage = WM_APP + 13;  // a notice waits to be shown
constexpr UINT kIconId = 1;
// The timer that tries the icon again; the window's other timers have
// small numbers of their own.
constexpr UINT_PTR kIconRetryTimer = 0x4754;

uint32_t readLE(std::string_view bytes, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

// A menu text shows "&" only when written twice.
std::wstring menuText(const std::string& title) {
  std::wstring out;
  for (const wchar_t c : win::wide(title)) {
    out += c;
    if (c == L'&') out += L'&';
  }
  return out;
}

// Copies text into a fixed field of the shell's record, cut to fit with its
// terminating zero and never inside a surrogate pair.
template <size_t N>
void copyField(wchar_t (&field)[N], const std::wstring& text) {
  size_t n = std::min(text.size(), N - 1);
  if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::memcpy(field, text.data(), n * sizeof(wchar_t));
  field[n] = L'\0';
}

}  // namespace

win::ScopedIcon iconFromIco(std::string_view ico, int side) {
  // ICONDIR: reserved, type 1, count; then 16-byte entries with the size
  // (0 meaning 256), the image's length and its offset in the file.
  if (ico.size() < 6 || readLE(ico, 2, 2) != 1) return win::ScopedIcon();
  const size_t count = readLE(ico, 4, 2);
  if (ico.size() < 6 + 16 * count) return win::ScopedIcon();
  size_t best = count;
  int bestSide = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 6 + 16 * i;
    const int s = ico[at] == 0 ? 256 : static_cast<unsigned char>(ico[at]);
    const bool better = best == count || (bestSide < side ? s > bestSide : (s >= side && s < bestSide));
    if (better) {
      best = i;
      bestSide = s;
    }
  }
  if (best == count) return win::ScopedIcon();
  const size_t at = 6 + 16 * best;
  const uint32_t length = readLE(ico, at + 8, 4);
  const uint32_t offset = readLE(ico, at + 12, 4);
  if (offset > ico.size() || length > ico.size() - offset) return win::ScopedIcon();
  // The resource form of an icon image is the image itself (a PNG or a DIB).
  std::vector<BYTE> image(ico.begin() + offset, ico.begin() + offset + length);
  return win::ScopedIcon(CreateIconFromResourceEx(image.data(), length, TRUE, 0x00030000, side, side, LR_DEFAULTCOLOR));
}

WindowsTray::WindowsTray() : icon_(iconFromIco(iconBytes(Icon::Neutral), GetSystemMetrics(SM_CXSMICON))) {}

WindowsTray::~WindowsTray() = default;

void WindowsTray::attach(HWND window, std::function<void()> onShown, std::function<void()> onQuit) {
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  onShown_ = std::move(onShown);
  onQuit_ = std::move(onQuit);
  bool quitting;
  {
    std::lock_guard<std::mutex> lock(mu_);
    window_ = window;
    quitting = quit_;
  }
  if (quitting) {
    post(kQuitMessage);
    return;
  }
  updateShell(true);
}

void WindowsTray::detach() {
  HWND window;
  {
    std::lock_guard<std::mutex> lock(mu_);
    window = window_;
  }
  if (window != nullptr) KillTimer(window, kIconRetryTimer);
  removeIcon();
  std::lock_guard<std::mutex> lock(mu_);
  window_ = nullptr;
  quit_ = true;
}

bool WindowsTray::iconShown() { return shown_; }

bool WindowsTray::handleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == kIconMessage) {
    // Either button opens the menu, once it is released.
    if (lparam == WM_LBUTTONUP || lparam == WM_RBUTTONUP) openMenu();
    return true;
  }
  if (msg == kRefreshMessage) {
    updateShell(!shown_);
    return true;
  }
  if (msg == kNoticeMessage) {
    showHeldNotices();
    return true;
  }
  if (msg == WM_TIMER && wparam == kIconRetryTimer) {
    if (!shown_) updateShell(true);
    return true;
  }
  if (msg == kQuitMessage) {
    removeIcon();
    if (onQuit_) onQuit_();
    return true;
  }
  if (taskbarCreated_ != 0 && msg == taskbarCreated_) {
    // The shell (re)started and knows no icon of ours.
    shown_ = false;
    updateShell(true);
    return true;
  }
  return false;
}

void WindowsTray::updateShell(bool add) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kIconMessage;
  // The shell is called outside the lock: while it works, this task may
  // handle messages sent to our window, and the other tasks go on changing
  // the tray. So it gets copies, the icon included, which setIcon may
  // destroy meanwhile.
  win::ScopedIcon icon;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (window_ == nullptr || quit_) return;
    data.hWnd = window_;
    if (icon_.get() != nullptr) icon.reset(CopyIcon(icon_.get()));
    copyField(data.szTip, tooltip_);
  }
  data.hIcon = icon.get();
  bool done = shellNotify_(add ? NIM_ADD : NIM_MODIFY, &data) != FALSE;
  const DWORD code = done ? 0 : GetLastError();
  // An add that timed out may have put the icon there all the same: then
  // only a change finds it.
  if (!done && add && failedAdds_ > 0) done = shellNotify_(NIM_MODIFY, &data) != FALSE;
  if (!done) {
    if (add) addFailed(data.hWnd, code);
    return;
  }
  if (failedAdds_ > 0) {
    KillTimer(data.hWnd, kIconRetryTimer);
    logf("ícone na área de notificação na tentativa {}", failedAdds_ + 1);
    failedAdds_ = 0;
  }
  shown_ = true;
  if (!everShown_) {
    everShown_ = true;
    if (onShown_) onShown_();
  }
  showHeldNotices();
}

void WindowsTray::addFailed(HWND window, DWORD code) {
  // A busy shell at logon can time out (ERROR_TIMEOUT) while the taskbar
  // already exists, and then no "TaskbarCreated" ever comes: the timer
  // tries again until the icon is there. The first failure is logged.
  if (failedAdds_++ > 0) return;
  logf("ícone fora da área de notificação, tentando de novo: {}", win::lastError("Shell_NotifyIconW", code).message());
  SetTimer(window, kIconRetryTimer, static_cast<UINT>(std::chrono::ceil<std::chrono::milliseconds>(retryEvery_).count()),
           nullptr);
}

void WindowsTray::showNotice(const std::string& title, const std::string& body) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    notices_.push_back(notice{win::wide(title), win::wide(body)});
    while (notices_.size() > kHeldNotices) notices_.pop_front();
  }
  post(kNoticeMessage);
}

void WindowsTray::showHeldNotices() {
  // They wait for the icon: a balloon belongs to it.
  if (!shown_) return;
  for (;;) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.uID = kIconId;
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_NONE;  // the program's own icon
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (notices_.empty() || window_ == nullptr || quit_) return;
      data.hWnd = window_;
      copyField(data.szInfoTitle, notices_.front().title);
      copyField(data.szInfo, notices_.front().body);
      notices_.pop_front();
    }
    if (!shellNotify_(NIM_MODIFY, &data)) {
      logf("notificação falhou: {}", win::lastError("Shell_NotifyIconW", GetLastError()).message());
    }
  }
}

void WindowsTray::removeIcon() {
  if (!shown_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.uID = kIconId;
  {
    std::lock_guard<std::mutex> lock(mu_);
    data.hWnd = window_;
  }
  shellNotify_(NIM_DELETE, &data);
  shown_ = false;
}

void WindowsTray::openMenu() {
  win::ScopedMenu menu(CreatePopupMenu());
  if (menu.get() == nullptr) return;
  HWND window;
  {
    std::lock_guard<std::mutex> lock(mu_);
    window = window_;
    fillMenu(menu.get(), kNoItem);
  }
  if (window == nullptr) return;
  POINT at{};
  GetCursorPos(&at);
  // Without the foreground the menu would not close when the person clicks
  // elsewhere.
  SetForegroundWindow(window);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                       at.x, at.y, 0, window, nullptr));
  PostMessageW(window, WM_NULL, 0, 0);
  if (chosen == 0) return;
  const MenuItem item = static_cast<MenuItem>(chosen - 1);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (static_cast<size_t>(item) >= items_.size() || !items_[static_cast<size_t>(item)].enabled) return;
  }
  deliverClick(item);
}

void WindowsTray::fillMenu(HMENU menu, MenuItem parent) {
  bool afterSeparator = true;  // no separator at the top or twice in a row
  for (size_t i = 0; i < items_.size(); ++i) {
    const entry& e = items_[i];
    if (!e.visible || e.parent != parent) continue;
    if (e.separator) {
      if (!afterSeparator) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      afterSeparator = true;
      continue;
    }
    UINT flags = MF_STRING;
    if (!e.enabled) flags |= MF_GRAYED;
    if (e.checkbox && e.ticked) flags |= MF_CHECKED;
    if (e.submenu) {
      // The menu it is appended to owns it from then on and destroys it.
      win::ScopedMenu sub(CreatePopupMenu());
      if (!sub.valid()) continue;
      fillMenu(sub.get(), static_cast<MenuItem>(i));
      if (AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub.get()), e.title.c_str())) {
        (void)sub.release();
      }
    } else {
      AppendMenuW(menu, flags, i + 1, e.title.c_str());
    }
    afterSeparator = false;
  }
}

void WindowsTray::post(UINT msg) {
  HWND window;
  {
    std::lock_guard<std::mutex> lock(mu_);
    window = window_;
  }
  if (window != nullptr) PostMessageW(window, msg, 0, 0);
}

void WindowsTray::setIcon(std::string_view ico) {
  win::ScopedIcon icon = iconFromIco(ico, GetSystemMetrics(SM_CXSMICON));
  if (icon.get() == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    icon_ = std::move(icon);
  }
  post(kRefreshMessage);
}

void WindowsTray::setTooltip(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    tooltip_ = win::wide(text);
  }
  post(kRefreshMessage);
}

MenuItem WindowsTray::append(entry e) {
  std::lock_guard<std::mutex> lock(mu_);
  items_.push_back(std::move(e));
  return static_cast<MenuItem>(items_.size() - 1);
}

// Win32 menus have no tooltips of their own; the item's text says enough.
MenuItem WindowsTray::addItem(const std::string& title, const std::string&) {
  entry e;
  e.title = menuText(title);
  return append(std::move(e));
}

MenuItem WindowsTray::addCheckbox(const std::string& title, const std::string&, bool ticked) {
  entry e;
  e.title = menuText(title);
  e.checkbox = true;
  e.ticked = ticked;
  return append(std::move(e));
}

void WindowsTray::addSeparator() {
  entry e;
  e.separator = true;
  append(std::move(e));
}

MenuItem WindowsTray::addSubmenu(const std::string& title) {
  entry e;
  e.title = menuText(title);
  e.submenu = true;
  return append(std::move(e));
}

MenuItem WindowsTray::addSubmenuItem(MenuItem submenu, const std::string& title) {
  entry e;
  e.title = menuText(title);
  e.parent = submenu;
  return append(std::move(e));
}

void WindowsTray::disable(MenuItem item) {
  withItem(item, [](entry& e) { e.enabled = false; });
}
void WindowsTray::show(MenuItem item) {
  withItem(item, [](entry& e) { e.visible = true; });
}
void WindowsTray::hide(MenuItem item) {
  withItem(item, [](entry& e) { e.visible = false; });
}
void WindowsTray::setTitle(MenuItem item, const std::string& title) {
  withItem(item, [text = menuText(title)](entry& e) { e.title = text; });
}
void WindowsTray::setChecked(MenuItem item, bool ticked) {
  withItem(item, [ticked](entry& e) { e.ticked = ticked; });
}

bool WindowsTray::checked(MenuItem item) {
  std::lock_guard<std::mutex> lock(mu_);
  if (item < 0 || static_cast<size_t>(item) >= items_.size()) return false;
  return items_[static_cast<size_t>(item)].ticked;
}

void WindowsTray::onClick(std::function<void(MenuItem)> handler) {
  std::lock_guard<std::mutex> lock(mu_);
  onClick_ = std::move(handler);
}

void WindowsTray::deliverClick(MenuItem item) {
  std::function<void(MenuItem)> handler;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (quit_) return;
    handler = onClick_;
  }
  // Without the lock: the handler changes the menu.
  if (handler) handler(item);
}

void WindowsTray::quit() {
  HWND window;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (quit_) return;
    quit_ = true;
    window = window_;
  }
  if (window != nullptr) PostMessageW(window, kQuitMessage, 0, 0);
}

}  // namespace gt
