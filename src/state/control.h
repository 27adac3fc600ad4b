// Whether recording is wanted, "estado.json" in the application data folder:
// on, on and paused until a time, or off since a time, plus the day of the
// last daily reminder. It survives restarts.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "base/times.h"

namespace gt {

struct Control {
  bool On = false;                  // "ligado"
  std::optional<Time> PausedUntil;  // "pausado_ate"
  std::string RemindedOn;           // "lembrete_em", YYYY-MM-DD or empty
  std::optional<Time> OffSince;     // "desligado_desde"

  void turnOn();
  void turnOff(const Time& now);
  // The pause end when t is strictly before it.
  std::optional<Time> pausedAt(const Time& t) const;
  // Removes a pause that has run out or lies more than 30 hours ahead.
  bool dropStalePause(const Time& now);
};

struct LoadedControl {
  Control control;
  bool readable = true;
};

// Never fails: a missing file is a first start (on); a file that exists but
// cannot be used gives readable false.
LoadedControl loadControl(const std::string& path);
Error saveControl(const std::string& path, const Control& control);

Error encodeControl(const Control& control, std::string& out);
// Strict decoding: "ligado" must be present under that exact name as a bare
// true or false, and every other member must be of its kind.
bool decodeControl(const std::string& bytes, Control& out);

}  // namespace gt
