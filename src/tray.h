// The tray's menu and status line: what each recorder state shows, the texts
// of the status line and the tooltip, the toasts on a change of state, and
// the task that turns menu clicks into Recorder commands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "icons.h"
#include "recorder.h"
#include "tray_host.h"
#include "times.h"

namespace gt {

class Platform;

// Which of the governed menu items a state shows.
struct menuVisibility {
  bool pause = false;    // the three pause items
  bool turnOn = false;   // "Ligar agora"
  bool turnOff = false;  // "Desligar"
  bool quit = false;     // "Fechar o Gravador"

  bool operator==(const menuVisibility&) const = default;
};

// A state that the table does not know hides every governed item.
menuVisibility visibilityFor(State state);

// The icon and the status line text for a status.
Icon iconFor(State state);
std::string statusText(const Status& status, const Time& now);

// Short time phrases: HH:MM on now's date; "amanhã às HH:MM" on the next
// date (untilText only); DD/MM HH:MM otherwise.
std::string untilText(const Time& t, const Time& now);
std::string sinceText(const Time& t, const Time& now);

// Raises the toast that a change from previous to status.state calls for, if any.
void announceChange(State previous, const Status& status, const Time& now, Platform& platform);

// Owns the menu-click task. The task ends after "Fechar o Gravador" or once
// the tray has quit (waitClick then gives kNoItem). The destructor asks the
// tray to quit, which changes nothing once its run loop has returned (the
// tray quits only once), and joins the task; so the owner destroys this after
// the run loop has returned, and a menu without its click task never stays.
class Tray {
 public:
  Tray(TrayHost& host, std::thread clicks) : host_(host), clicks_(std::move(clicks)) {}
  ~Tray() {
    host_.quit();
    if (clicks_.joinable()) clicks_.join();
  }
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

 private:
  TrayHost& host_;
  std::thread clicks_;
};

// Builds the menu on the platform's tray, installs the status callback as the
// Recorder's onStatus, starts the menu-click task and, last, calls startLoop,
// which starts the supervision loop on a task of its own. showReport answers
// "Ver o relatório de hoje"; it must not hold the click task.
std::unique_ptr<Tray> startTray(Recorder& recorder, Platform& platform, const std::function<void()>& startLoop,
                                std::function<void()> showReport = {});

}  // namespace gt
