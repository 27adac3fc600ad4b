// The user's desktop as the program's units reach it: message boxes, toasts,
// Explorer, the browser, and how long the person has left keyboard and mouse
// alone. The Windows one is the platform's (app/platform_windows.cpp); tests
// hand in fakes.
#pragma once

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "base/error.h"

namespace gt {

// Win32 message box buttons and answers the program uses.
inline constexpr uint32_t kButtonsOk = 0;        // MB_OK
inline constexpr uint32_t kButtonsOkCancel = 1;  // MB_OKCANCEL
inline constexpr uint32_t kButtonsYesNo = 4;     // MB_YESNO
inline constexpr uint32_t kDefaultSecondButton = 0x100;  // MB_DEFBUTTON2
inline constexpr int32_t kAnswerOk = 1;          // IDOK
inline constexpr int32_t kAnswerYes = 6;         // IDYES

struct MessageBoxAnswer {
  int32_t code = 0;
  Error error;  // set when the box could not be shown
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // A modal, topmost message box with the caption "Gravador Tavu".
  virtual MessageBoxAnswer messageBox(const std::string& text, uint32_t buttons) = 0;
  // A modal question whose two buttons carry the program's own words, the
  // safe one (cancel) the default; true only when the person chose accept.
  // Where such buttons cannot be had, OK and Cancel stand for them.
  virtual bool confirm(const std::string& text, const std::string& accept, const std::string& cancel) {
    (void)accept;
    (void)cancel;
    return messageBox(text, kButtonsOkCancel | kDefaultSecondButton).code == kAnswerOk;
  }
  // Starts Explorer on the folder and does not wait.
  virtual void openFolder(const std::string& path) = 0;
  // Opens a file of ours (the daily report) with the program the user chose
  // for its kind, the default browser for a page; does not wait for it.
  virtual Error openInBrowser(const std::string& path) = 0;
  // Raises a toast with a title and one line of body text; never waits.
  virtual void showNotification(const std::string& title, const std::string& body) = 0;
  // Time since the last keyboard or mouse input; 0 when unknown.
  virtual Duration idleDuration() = 0;
  // False while the input goes to another desktop than the person's (the
  // secure desktop of a UAC prompt, of Ctrl+Alt+Del or of a lock screen),
  // where the screen cannot be copied; true when it cannot be told.
  virtual bool inputOnUsersDesktop() { return true; }
};

}  // namespace gt
