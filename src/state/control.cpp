#include "state/control.h"

#include <vector>

#include "base/files.h"
#include "state/json.h"

namespace gt {

namespace {

const std::vector<std::string> kKeys = {"ligado", "pausado_ate", "lembrete_em", "desligado_desde"};

constexpr int64_t kPauseHorizonSeconds = 30 * 3600;

bool readTime(const JsonMember& m, std::optional<Time>& target) {
  if (m.value.kind == JsonKind::Null) {
    target.reset();
    return true;
  }
  if (m.value.kind != JsonKind::String) return false;
  auto t = parseRFC3339(m.value.text);
  if (!t) return false;
  target = *t;
  return true;
}

}  // namespace

void Control::turnOn() {
  On = true;
  PausedUntil.reset();
  OffSince.reset();
}

void Control::turnOff(const Time& now) {
  On = false;
  PausedUntil.reset();
  OffSince = wallClock(now);
}

std::optional<Time> Control::pausedAt(const Time& t) const {
  if (PausedUntil && before(t, *PausedUntil)) return PausedUntil;
  return std::nullopt;
}

bool Control::dropStalePause(const Time& now) {
  if (!PausedUntil) return false;
  if (before(now, *PausedUntil) && !before(addSeconds(now, kPauseHorizonSeconds), *PausedUntil)) return false;
  PausedUntil.reset();
  return true;
}

bool decodeControl(const std::string& bytes, Control& out) {
  JsonDocument doc;
  if (parseJsonObject(bytes, doc)) return false;
  // "ligado" by its exact name, the last one when it is given twice.
  const JsonMember* on = nullptr;
  for (const JsonMember& m : doc.members) {
    if (m.name == "ligado") on = &m;
  }
  if (on == nullptr || on->value.kind != JsonKind::Bool) return false;
  Control c;
  for (const JsonMember& m : doc.members) {
    bool ok = true;
    switch (jsonFieldFor(m.name, kKeys)) {
      case 0: ok = !jsonReadBool(m, c.On); break;
      case 1: ok = readTime(m, c.PausedUntil); break;
      case 2: ok = !jsonReadString(m, c.RemindedOn); break;
      case 3: ok = readTime(m, c.OffSince); break;
      default: break;
    }
    if (!ok) return false;
  }
  out = c;
  return true;
}

LoadedControl loadControl(const std::string& path) {
  std::string bytes;
  if (Error e = readFile(path, bytes)) {
    if (isNotFound(e)) {
      LoadedControl first;
      first.control.On = true;
      return first;
    }
    return LoadedControl{Control{}, false};
  }
  LoadedControl loaded;
  if (!decodeControl(bytes, loaded.control)) return LoadedControl{Control{}, false};
  return loaded;
}

Error encodeControl(const Control& c, std::string& out) {
  std::vector<std::pair<std::string, std::string>> members;
  members.emplace_back("ligado", c.On ? "true" : "false");
  std::string text;
  if (c.PausedUntil) {
    if (Error e = formatRFC3339(*c.PausedUntil, text)) return e;
    members.emplace_back("pausado_ate", jsonString(text));
  }
  if (!c.RemindedOn.empty()) members.emplace_back("lembrete_em", jsonString(c.RemindedOn));
  if (c.OffSince) {
    if (Error e = formatRFC3339(*c.OffSince, text)) return e;
    members.emplace_back("desligado_desde", jsonString(text));
  }
  out = jsonObject(members);
  return {};
}

Error saveControl(const std::string& path, const Control& control) {
  std::string bytes;
  if (Error e = encodeControl(control, bytes)) return e;
  return writeFileAtomic(path, bytes);
}

}  // namespace gt
