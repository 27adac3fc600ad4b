// The settings window on Win32: one top-level window of its own class, whose
// controls the person reaches with Tab, Enter for "Salvar" and Esc for
// "Cancelar" (through IsDialogMessageW in the tray's run loop), laid out for
// the DPI of its monitor, with the common controls 6 look the manifest asks
// for. Everything but the microphone listing runs on the tray loop's task.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/win/scoped_handle.h"
#include "base/win/win.h"
#include "state/settings_form.h"
#include "tray/settings_window.h"

namespace gt {

// The window's font, made for its DPI.
struct fontTraits {
  using Handle = HFONT;
  static Handle none() { return nullptr; }
  static bool valid(Handle h) { return h != nullptr; }
  static void close(Handle h) { DeleteObject(h); }
};

class SettingsWindow {
 public:
  SettingsWindow() = default;
  // close().
  ~SettingsWindow();
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  // Opens the window with config.json's values and starts the microphone
  // listing; when it is open already, brings it to the front as it stands.
  void show(const SettingsSource& source);
  // The run loop hands every message here first; true when it was the
  // window's keyboard navigation and is done with.
  bool preTranslate(MSG& msg);
  // Destroys the window and waits for a listing that still runs (the
  // encoder's listing is bounded); before the source's owner goes.
  void close();
  // The window, null while closed; for tests.
  HWND window() const { return window_; }

  // The window procedure's work.
  LRESULT handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

 private:
  struct listing {
    std::mutex mu;
    HWND target = nullptr;  // where to post the result; null once the window is gone
    bool running = false;
    bool done = false;
    std::vector<std::string> names;
  };

  void create();
  // Places the controls for lists of that height (in pixels at 96 DPI), or
  // only measures when move is false; the client height at 96 DPI.
  int placeControls(int lists, bool move);
  // Lays the window out for its DPI, no taller than the work area.
  void layout(const RECT& work);
  void makeFont();
  void fill(const settingsForm& form);
  settingsForm read() const;
  void check();
  void fillMicrophones(const std::vector<std::string>& listed);
  void chooseFolder();
  // Shows the warnings of the folder as typed now.
  void warnOfFolder();
  void save();
  void startListing();
  HWND control(int id) const { return GetDlgItem(window_, id); }

  SettingsSource source_;
  Settings shown_;  // what the window opened with: the members it does not show
  std::string fileNotice_;  // what the window says of config.json above the fields
  int warningHeight_ = 0;   // the folder's warnings, in pixels at 96 DPI
  HWND window_ = nullptr;
  win::GenericScopedHandle<fontTraits> font_;  // outlives the controls that use it
  UINT dpi_ = 96;
  std::vector<microphoneEntry> microphones_;
  std::shared_ptr<listing> listing_ = std::make_shared<listing>();
  std::thread lister_;
};

}  // namespace gt
