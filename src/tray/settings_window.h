// What the settings window ("Configurações…" in the tray's menu) asks of the
// program. settings_window_windows.cpp is the window; the program hands it
// these at start-up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "state/settings.h"

namespace gt {

struct SettingsSource {
  // The values to show when the window opens: config.json as it is now. On
  // the tray's task.
  std::function<Settings()> shown;
  // The names of the microphones the encoder lists. Takes a second or more:
  // called on a task of the window's own.
  std::function<std::vector<std::string>()> microphones;
  // "Salvar": applies and writes the settings; the error, in Portuguese, is
  // shown to the person. On the tray's task.
  std::function<Error(const Settings&)> save;
  // What to say above the fields of config.json as it is now (broken, its
  // private-window rules unreadable, rules left out); empty when all is
  // well. On the tray's task, when the window opens.
  std::function<std::string()> fileNotice;
  // The warnings of a folder typed or chosen, in Portuguese (one holding
  // other files, one that is synced); empty when there is none. On the
  // tray's task, a moment after the folder's text last changed.
  std::function<std::string(const std::string& folder)> folderWarning;
};

}  // namespace gt
