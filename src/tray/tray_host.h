// The tray library's operations: one icon in the notification area, its
// tooltip and its menu. tray_windows.cpp is the real one; tests use a fake.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace gt {

using MenuItem = int;
inline constexpr MenuItem kNoItem = -1;

class TrayHost {
 public:
  virtual ~TrayHost() = default;

  // Replaces the icon at once with the whole bytes of an ICO file.
  virtual void setIcon(std::string_view ico) = 0;
  virtual void setTooltip(const std::string& text) = 0;
  // Appends an item at the end of the menu; an empty tooltip means none.
  virtual MenuItem addItem(const std::string& title, const std::string& tooltip) = 0;
  virtual MenuItem addCheckbox(const std::string& title, const std::string& tooltip, bool ticked) = 0;
  virtual void addSeparator() = 0;
  // Appends an item that opens a submenu, and an item at the end of that
  // submenu. The other operations take either kind of item; a hidden
  // submenu hides its items with it.
  virtual MenuItem addSubmenu(const std::string& title) = 0;
  virtual MenuItem addSubmenuItem(MenuItem submenu, const std::string& title) = 0;
  // Greyed, gives no clicks.
  virtual void disable(MenuItem item) = 0;
  // A hidden item leaves the menu; shown again it returns to its place in
  // the order of creation. Repeating either changes nothing.
  virtual void show(MenuItem item) = 0;
  virtual void hide(MenuItem item) = 0;
  virtual void setTitle(MenuItem item, const std::string& title) = 0;
  virtual bool checked(MenuItem item) = 0;
  virtual void setChecked(MenuItem item, bool ticked) = 0;
  // Each click on an enabled item is handed to handler on the tray's own task
  // (the one that shows the menu), which can open the menu again only once
  // handler has returned; none after quit. An empty handler drops the clicks.
  virtual void onClick(std::function<void(MenuItem)> handler) = 0;
  // Takes effect once: removes the icon, ends the run loop and runs the exit
  // callback.
  virtual void quit() = 0;
};

}  // namespace gt
