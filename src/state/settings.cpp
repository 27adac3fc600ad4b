#include "state/settings.h"

#include <vector>

#include "base/env.h"
#include "base/files.h"
#include "state/json.h"
#include "base/log.h"

namespace gt {

namespace {

const std::vector<std::string> kKeys = {"pasta",
                                        "limite_gb",
                                        "quadros_por_segundo",
                                        "minutos_por_arquivo",
                                        "microfone",
                                        "avisar_ao_abrir",
                                        "parar_sem_uso_minutos",
                                        "programas_privados",
                                        "titulos_privados",
                                        "esconder_janelas_anonimas",
                                        "microfone_dispositivo",
                                        "ler_texto_da_tela"};

// Whether the text is nothing but spaces and tabs.
bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

std::string defaultRecordingsFolder() { return joinPath(getEnv("USERPROFILE"), "Gravador Tavu"); }

Settings defaultSettings() {
  Settings s;
  s.Folder = defaultRecordingsFolder();
  return s;
}

std::string encodeSettings(const Settings& s) {
  auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  return jsonObject({
      {"pasta", jsonString(s.Folder)},
      {"limite_gb", jsonFloat(s.LimitGB)},
      {"quadros_por_segundo", std::to_string(s.FramesPerSecond)},
      {"minutos_por_arquivo", std::to_string(s.SegmentMinutes)},
      {"microfone", flag(s.Microphone)},
      {"avisar_ao_abrir", flag(s.NoticeOnStart)},
      {"parar_sem_uso_minutos", std::to_string(s.IdleMinutes)},
      {"programas_privados", jsonStringList(s.PrivatePrograms)},
      {"titulos_privados", jsonStringList(s.PrivateTitles)},
      {"esconder_janelas_anonimas", flag(s.HidePrivateBrowsing)},
      {"microfone_dispositivo", jsonString(s.MicrophoneDevice)},
      {"ler_texto_da_tela", flag(s.ReadScreenText)},
  });
}

Error decodeSettings(const std::string& bytes, Settings& s, RulesReading* rules) {
  RulesReading unused;
  RulesReading& r = rules != nullptr ? *rules : unused;
  JsonDocument doc;
  if (Error e = parseJsonObject(bytes, doc)) {
    r.unreadable = e.message();
    return e;
  }
  // The first member of the first seven that is wrong makes them all go; the
  // members after it are still read, so that the rules stay.
  Error first;
  std::string ruleTrouble[2];
  std::vector<std::string> ruleSkipped[2];
  for (const JsonMember& m : doc.members) {
    Error e;
    Error later;
    const int field = jsonFieldFor(m.name, kKeys);
    if (first && field < 7) continue;
    switch (field) {
      case 0:
        e = jsonReadString(m, s.Folder);
        // Every Windows call would cut the path at the NUL: the recordings
        // would silently go somewhere else.
        if (!e && s.Folder.find('\0') != std::string::npos) e = Error("valor de \"pasta\" contém o caractere NUL");
        break;
      case 1: e = jsonReadFloat64(m, s.LimitGB); break;
      case 2: e = jsonReadInt64(m, s.FramesPerSecond); break;
      case 3: e = jsonReadInt64(m, s.SegmentMinutes); break;
      case 4: e = jsonReadBool(m, s.Microphone); break;
      case 5: e = jsonReadBool(m, s.NoticeOnStart); break;
      case 6: e = jsonReadInt64(m, s.IdleMinutes); break;
      // The rules the person wrote: a wrong item costs that item alone, and
      // a value that is no list at all leaves the rules unknown.
      case 7:
      case 8: {
        // A member given twice: the later value counts, its trouble too.
        const size_t k = static_cast<size_t>(field - 7);
        std::vector<std::string>& list = field == 7 ? s.PrivatePrograms : s.PrivateTitles;
        ruleSkipped[k].clear();
        ruleTrouble[k].clear();
        if (Error bad = jsonReadTextList(m, list, ruleSkipped[k])) {
          ruleTrouble[k] = bad.message();
          list.clear();
        }
        break;
      }
      // The members added later: a bad value costs that member alone, so a
      // file that an older or newer copy wrote keeps the rest.
      case 9: later = jsonReadBool(m, s.HidePrivateBrowsing); break;
      case 10:
        later = jsonReadString(m, s.MicrophoneDevice);
        if (!later && s.MicrophoneDevice.find('\0') != std::string::npos) {
          later = Error("valor de \"microfone_dispositivo\" contém o caractere NUL");
        }
        break;
      case 11: later = jsonReadBool(m, s.ReadScreenText); break;
      default: break;  // members that match no field are ignored
    }
    if (later) {
      logf("config.json: {}; usando o padrão", later.message());
      const Settings d;
      if (field == 9) {
        s.HidePrivateBrowsing = d.HidePrivateBrowsing;
      } else if (field == 11) {
        s.ReadScreenText = d.ReadScreenText;
      } else {
        s.MicrophoneDevice = d.MicrophoneDevice;
      }
    }
    if (e) first = e;
  }
  for (size_t k = 0; k < 2; ++k) {
    if (r.unreadable.empty()) r.unreadable = ruleTrouble[k];
    r.skipped.insert(r.skipped.end(), ruleSkipped[k].begin(), ruleSkipped[k].end());
  }
  return first;
}

void repairSettings(Settings& s) {
  const Settings d;
  if (s.Folder.empty()) s.Folder = defaultRecordingsFolder();
  if (!(s.LimitGB > 0)) s.LimitGB = d.LimitGB;
  if (s.FramesPerSecond < 1 || s.FramesPerSecond > 10) s.FramesPerSecond = d.FramesPerSecond;
  if (s.SegmentMinutes < 1 || s.SegmentMinutes > 60) s.SegmentMinutes = d.SegmentMinutes;
  if (s.IdleMinutes < 0 || s.IdleMinutes > 120) s.IdleMinutes = d.IdleMinutes;
  for (auto* list : {&s.PrivatePrograms, &s.PrivateTitles}) std::erase_if(*list, blank);
}

SettingsFile readSettingsFile(const std::string& path) {
  SettingsFile f;
  f.settings = defaultSettings();
  std::string bytes;
  if (Error e = readFile(path, bytes)) {
    f.missing = isNotFound(e);
    if (!f.missing) {
      f.readFailed = true;
      f.rules.unreadable = "não foi possível ler o arquivo: " + e.message();
      f.error = e;
    }
  } else if (Error bad = decodeSettings(bytes, f.settings, &f.rules)) {
    f.error = bad;
    f.invalid = true;
    // Nothing else of the broken file is used; its rules are, when they
    // could be read.
    Settings d = defaultSettings();
    d.PrivatePrograms = std::move(f.settings.PrivatePrograms);
    d.PrivateTitles = std::move(f.settings.PrivateTitles);
    d.HidePrivateBrowsing = f.settings.HidePrivateBrowsing;
    d.MicrophoneDevice = std::move(f.settings.MicrophoneDevice);
    f.settings = std::move(d);
  }
  // A list of rules that is no list makes the file one to mend, as a broken
  // one is.
  if (!f.error && !f.rules.unreadable.empty()) f.error = Error(f.rules.unreadable);
  repairSettings(f.settings);
  return f;
}

Settings loadSettings(const std::string& path, RulesReading* rules) {
  SettingsFile f = readSettingsFile(path);
  // A file that decodes but whose rules are no list keeps its other values:
  // only the rules' line below says what is wrong with it.
  if (f.invalid) logf("config.json inválido, usando o padrão sem regravar: {}", f.error.message());
  if (!f.rules.unreadable.empty()) {
    logf("regras de privacidade ilegíveis em config.json, parado até o arquivo ser corrigido: {}", f.rules.unreadable);
  }
  for (const std::string& item : f.rules.skipped) logf("config.json: {}; essa regra fica de fora", item);
  if (f.missing) saveSettings(path, f.settings);
  if (rules != nullptr) *rules = f.rules;
  return f.settings;
}

void saveSettings(const std::string& path, const Settings& settings) {
  if (Error e = writeSettings(path, settings)) logf("não salvou config.json: {}", e.message());
}

Error writeSettings(const std::string& path, const Settings& settings) {
  return writeFileAtomic(path, encodeSettings(settings));
}

Error readSettings(const std::string& path, Settings& settings) {
  std::string bytes;
  if (Error e = readFile(path, bytes)) return e;
  Settings s = defaultSettings();
  RulesReading rules;
  if (Error e = decodeSettings(bytes, s, &rules)) return e;
  if (!rules.unreadable.empty()) return Error(rules.unreadable);
  repairSettings(s);
  settings = std::move(s);
  return {};
}

std::vector<std::string> changedMembers(const Settings& a, const Settings& b) {
  const bool differs[] = {a.Folder != b.Folder,
                          a.LimitGB != b.LimitGB,
                          a.FramesPerSecond != b.FramesPerSecond,
                          a.SegmentMinutes != b.SegmentMinutes,
                          a.Microphone != b.Microphone,
                          a.NoticeOnStart != b.NoticeOnStart,
                          a.IdleMinutes != b.IdleMinutes,
                          a.PrivatePrograms != b.PrivatePrograms,
                          a.PrivateTitles != b.PrivateTitles,
                          a.HidePrivateBrowsing != b.HidePrivateBrowsing,
                          a.MicrophoneDevice != b.MicrophoneDevice,
                          a.ReadScreenText != b.ReadScreenText};
  static_assert(std::size(differs) == 12);
  std::vector<std::string> keys;
  for (size_t i = 0; i < kKeys.size(); ++i) {
    if (differs[i]) keys.push_back(kKeys[i]);
  }
  return keys;
}

}  // namespace gt
