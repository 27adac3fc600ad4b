#include "recorder/session.h"

namespace gt {

namespace {

bool set(bool& flag, bool value) {
  const bool changed = flag != value;
  flag = value;
  return changed;
}

const char* words(SessionChange change) {
  switch (change) {
    case SessionChange::Locked:
      return "tela bloqueada";
    case SessionChange::Unlocked:
      return "tela desbloqueada";
    case SessionChange::Disconnected:
      return "sessão desconectada";
    case SessionChange::Connected:
      return "sessão conectada de novo";
    case SessionChange::Suspending:
      return "computador em suspensão";
    case SessionChange::Resumed:
      return "computador voltou da suspensão";
    case SessionChange::DisplayOff:
      return "tela desligada";
    case SessionChange::DisplayOn:
      return "tela ligada";
    case SessionChange::ScreensChanged:
      return "as telas mudaram (monitor, resolução ou escala)";
  }
  return "";
}

}  // namespace

bool sessionAway::apply(SessionChange change) {
  switch (change) {
    case SessionChange::Locked:
      return set(locked, true);
    case SessionChange::Unlocked:
      return set(locked, false);
    case SessionChange::Disconnected:
      return set(disconnected, true);
    case SessionChange::Connected:
      return set(disconnected, false);
    case SessionChange::Suspending:
      return set(asleep, true);
    case SessionChange::Resumed:
      return set(asleep, false);
    case SessionChange::DisplayOff:
      return set(displayOff, true);
    case SessionChange::DisplayOn:
      return set(displayOff, false);
    case SessionChange::ScreensChanged:
      return true;
  }
  return false;
}

bool goesAway(SessionChange change) {
  return change == SessionChange::Locked || change == SessionChange::Disconnected ||
         change == SessionChange::Suspending || change == SessionChange::DisplayOff;
}

std::string sessionLogLine(SessionChange change, bool stopsRecording, bool recordsAgain) {
  std::string line = words(change);
  if (change == SessionChange::ScreensChanged) {
    if (stopsRecording) line += ", gravando num arquivo novo";
  } else if (goesAway(change)) {
    if (stopsRecording) line += ", parando";
  } else if (recordsAgain) {
    line += ", gravando de novo";
  }
  return line;
}

}  // namespace gt
