// The settings window's changes, applied to the Recorder at once.
#include <algorithm>

#include "base/files.h"
#include "base/log.h"
#include "recorder/recorder.h"
#include "state/settings_form.h"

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
  // A broken file is written again even with nothing changed: "Salvar" is
  // how the person mends it.
  const bool mend = static_cast<bool>(readSettingsFile(settingsPath_).error);
  std::vector<std::string> changed;
  bool rulesBack = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    changed = changedMembers(settings_, next);
    if (changed.empty() && !mend) return {};
    if (Error e = writeSettings(settingsPath_, next)) {
      logf("não salvou config.json: {}", e.message());
      return Error("não foi possível salvar config.json: " + e.message());
    }
    if (next.Folder != settings_.Folder) foldersLeft_.emplace_back(settings_.Folder, clock_.now());
    settings_ = std::move(next);
    settingsVersion_.fetch_add(1);
    rulesBack = !rulesReading_.unreadable.empty();
    rulesReading_ = RulesReading{};
  }
  if (mend) logLine("config.json corrigido pelas configurações");
  if (!changed.empty()) logf("configurações alteradas: {}", joined(changed));
  if (rulesBack) {
    logLine("as regras de privacidade valem de novo, e a gravação volta");
    signals_.nudge();
  }
  // One nudge: the encoder run ends once, and the loop's next pass starts the
  // next one with the new values.
  if (std::any_of(changed.begin(), changed.end(), endsTheFile)) signals_.nudge();
  return {};
}

std::string Recorder::settingsFileNotice() { return settingsFileNoticeText(readSettingsFile(settingsPath_)); }

Settings Recorder::settingsInFile() {
  Settings s;
  if (Error e = readSettings(settingsPath_, s)) {
    logf("config.json ilegível ao abrir as configurações, mostrando as em uso: {}", e.message());
    return settingsCopy();
  }
  return s;
}

}  // namespace gt
