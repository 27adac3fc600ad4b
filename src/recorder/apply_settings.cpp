// The settings window's changes, applied to the Recorder at once.
#include <algorithm>

#include "base/files.h"
#include "base/log.h"
#include "recorder/recorder.h"

namespace gt {

namespace {

// The members the encoder's command line or its microphone lookup is made
// from: a change of one ends the current file.
bool endsTheFile(const std::string& key) {
  static const char* const kEncoderKeys[] = {"pasta", "quadros_por_segundo", "minutos_por_arquivo", "microfone",
                                             "microfone_dispositivo"};
  return std::any_of(std::begin(kEncoderKeys), std::end(kEncoderKeys), [&](const char* k) { return key == k; });
}

std::string joined(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) out += (out.empty() ? "" : ", ") + k;
  return out;
}

}  // namespace

Error Recorder::ApplySettings(Settings next) {
  repairSettings(next);
  const std::string oldFolder = folder();
  // Before anything is written: a folder that cannot be made is the person's
  // to change, and the settings in use stay as they are. Outside the lock, as
  // a folder on a network share can take its time.
  if (next.Folder != oldFolder) {
    if (Error e = createDirectories(next.Folder)) {
      logf("não criou a pasta {}: {}", next.Folder, e.message());
      return Error("não foi possível criar a pasta: " + e.message());
    }
  }
  std::vector<std::string> changed;
  {
    std::lock_guard<std::mutex> lock(mu_);
    changed = changedMembers(settings_, next);
    if (changed.empty()) return {};
    if (Error e = writeSettings(settingsPath_, next)) {
      logf("não salvou config.json: {}", e.message());
      return Error("não foi possível salvar config.json: " + e.message());
    }
    settings_ = std::move(next);
    settingsVersion_.fetch_add(1);
  }
  logf("configurações alteradas: {}", joined(changed));
  // One nudge: the encoder run ends once, and the loop's next pass starts the
  // next one with the new values.
  if (std::any_of(changed.begin(), changed.end(), endsTheFile)) signals_.nudge();
  return {};
}

Settings Recorder::settingsInFile() {
  Settings s;
  if (Error e = readSettings(settingsPath_, s)) {
    logf("config.json ilegível ao abrir as configurações, mostrando as em uso: {}", e.message());
    return settingsCopy();
  }
  return s;
}

}  // namespace gt
