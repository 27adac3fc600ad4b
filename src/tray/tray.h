// The tray's menu and status line: what each recorder state shows, the texts
// of the status line and the tooltip, the toasts on a change of state, and
// the task that turns menu clicks into Recorder commands.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tray/icons.h"
#include "recorder/erase.h"
#include "recorder/recorder.h"
#include "tray/tray_host.h"
#include "base/times.h"

namespace gt {

class Desktop;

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
void announceChange(State previous, const Status& status, const Time& now, Desktop& desktop);

// Owns the menu's click handler, which runs on the tray's own task: the menu
// takes no click while an action runs, and no task of the program waits for
// clicks. The destructor takes the handler back and asks the tray to quit,
// which changes nothing once its run loop has returned (the tray quits only
// once); so the owner destroys this after the run loop has returned, and a
// menu never stays without its actions.
class Tray {
 public:
  explicit Tray(TrayHost& host) : host_(host) {}
  ~Tray() {
    host_.onClick({});
    host_.quit();
  }
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

 private:
  TrayHost& host_;
};

// The answers to "Ver a semana" and "Procurar…"; neither may hold the tray's
// task.
struct DayPages {
  std::function<void()> showWeek;
  std::function<void()> search;
};

// Builds the menu on the platform's tray, installs the status callback as the
// Recorder's onStatus, installs the click handler and, last, calls startLoop,
// which starts the supervision loop on a task of its own. showReport answers
// "Ver o relatório de hoje" and erase the items of "Apagar…"; neither may
// hold the tray's task. showSettings answers "Configurações…", on the tray's
// task, and must not wait for the window to close.
std::unique_ptr<Tray> startTray(Recorder& recorder, Desktop& desktop, TrayHost& tray, const std::function<void()>& startLoop,
                                std::function<void()> showReport = {},
                                std::function<void(EraseChoice)> erase = {}, std::function<void()> showSettings = {},
                                DayPages days = {});

}  // namespace gt
