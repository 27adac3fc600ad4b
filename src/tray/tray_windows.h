// The tray library on Win32: one icon in the notification area through
// Shell_NotifyIconW on the program's hidden top-level window, its tooltip, a
// popup menu built afresh from the item list each time it opens, and the
// notices as balloons from the icon, which Windows 10 and 11 show as toasts
// under the program's name.
//
// Any task may call the TrayHost operations. Everything that talks to the
// shell or shows the menu runs on the window's own task (the run loop): the
// other tasks change the item list and the icon under a lock and post a
// message, so no task ever waits for the loop while holding the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "tray/tray_host.h"
#include "base/win/win.h"  // windows.h comes before shellapi.h

#include <shellapi.h>

namespace gt {

// The image of an ICO file that suits a square of side pixels (the smallest
// at least that large, else the largest), as an icon; null when the bytes hold
// no usable image.
win::ScopedIcon iconFromIco(std::string_view ico, int side);

class WindowsTray final : public TrayHost {
 public:
  WindowsTray();
  ~WindowsTray() override;
  WindowsTray(const WindowsTray&) = delete;
  WindowsTray& operator=(const WindowsTray&) = delete;

  // On the loop's task, once the window exists: adds the icon. onShown runs
  // once, the first time the icon is in the notification area (now, when
  // the shell starts later and broadcasts "TaskbarCreated", or at one of the
  // tries every kIconRetryEvery after a failed add: a busy shell at logon
  // may time out and broadcast nothing); onQuit runs on the loop's task
  // after quit has removed the icon, and ends the loop.
  void attach(HWND window, std::function<void()> onShown, std::function<void()> onQuit);
  // The window procedure hands every message here first; true when it was
  // the tray's.
  bool handleMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  // On the loop's task after the loop has ended: removes the icon if it is
  // still there; no click is handed over after it.
  void detach();
  // Whether the shell holds our icon now.
  bool iconShown();

  // A notice as a balloon from the icon; from any task, never waits. One that
  // comes while the icon is not in the notification area waits for it (the
  // kHeldNotices latest). A balloon the shell refuses is logged
  // ("notificação falhou: ...").
  void showNotice(const std::string& title, const std::string& body);

  void setIcon(std::string_view ico) override;
  void setTooltip(const std::string& text) override;
  MenuItem addItem(const std::string& title, const std::string& tooltip) override;
  MenuItem addCheckbox(const std::string& title, const std::string& tooltip, bool ticked) override;
  void addSeparator() override;
  MenuItem addSubmenu(const std::string& title) override;
  MenuItem addSubmenuItem(MenuItem submenu, const std::string& title) override;
  void disable(MenuItem item) override;
  void show(MenuItem item) override;
  void hide(MenuItem item) override;
  void setTitle(MenuItem item, const std::string& title) override;
  bool checked(MenuItem item) override;
  void setChecked(MenuItem item, bool ticked) override;
  void onClick(std::function<void(MenuItem)> handler) override;
  void quit() override;

  // Hands a click to the handler on the calling task, unless the tray has
  // quit. The menu calls it; tests may too.
  void deliverClick(MenuItem item);

  // What talks to the shell: Shell_NotifyIconW, unless a test hands in its
  // own before attach.
  using ShellNotify = std::function<BOOL(DWORD, NOTIFYICONDATAW*)>;
  void setShellNotify(ShellNotify call) { shellNotify_ = std::move(call); }
  // How long after a failed add the icon is tried again; before attach.
  void setRetryEvery(Duration every) { retryEvery_ = every; }

  static constexpr Duration kIconRetryEvery = std::chrono::seconds(3);
  static constexpr size_t kHeldNotices = 3;

 private:
  struct entry {
    std::wstring title;
    bool separator = false, checkbox = false, ticked = false, visible = true, enabled = true;
    bool submenu = false;
    MenuItem parent = kNoItem;  // the submenu it is in
  };

  MenuItem append(entry e);
  template <typename Change>
  void withItem(MenuItem item, Change change) {
    std::lock_guard<std::mutex> lock(mu_);
    if (item >= 0 && static_cast<size_t>(item) < items_.size()) change(items_[static_cast<size_t>(item)]);
  }
  void post(UINT msg);
  // On the loop's task.
  void updateShell(bool add);
  void addFailed(HWND window, DWORD code);
  void showHeldNotices();
  void removeIcon();
  void openMenu();
  // Appends the visible items of the submenu parent (kNoItem: the menu
  // itself) to menu; under mu_.
  void fillMenu(HMENU menu, MenuItem parent);

  std::mutex mu_;
  HWND window_ = nullptr;
  std::vector<entry> items_;
  win::ScopedIcon icon_;
  std::wstring tooltip_;
  bool quit_ = false;
  std::function<void(MenuItem)> onClick_;
  struct notice {
    std::wstring title, body;
  };
  std::deque<notice> notices_;  // not yet handed to the shell

  // Written by the loop's task alone.
  UINT taskbarCreated_ = 0;
  std::atomic<bool> shown_{false};
  bool everShown_ = false;
  int failedAdds_ = 0;  // since the icon was last in the notification area
  Duration retryEvery_ = kIconRetryEvery;
  std::function<void()> onShown_, onQuit_;
  ShellNotify shellNotify_ = [](DWORD message, NOTIFYICONDATAW* data) { return Shell_NotifyIconW(message, data); };
};

}  // namespace gt
