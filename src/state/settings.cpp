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
                                        "microfone_dispositivo"};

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
  });
}

Error decodeSettings(const std::string& bytes, Settings& s) {
  JsonDocument doc;
  if (Error e = parseJsonObject(bytes, doc)) return e;
  for (const JsonMember& m : doc.members) {
    Error e;
    Error later;
    switch (jsonFieldFor(m.name, kKeys)) {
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
      // The members added later: a bad value costs that member alone, so a
      // file that an older or newer copy wrote keeps the rest.
      case 7: later = jsonReadStringList(m, s.PrivatePrograms); break;
      case 8: later = jsonReadStringList(m, s.PrivateTitles); break;
      case 9: later = jsonReadBool(m, s.HidePrivateBrowsing); break;
      case 10:
        later = jsonReadString(m, s.MicrophoneDevice);
        if (!later && s.MicrophoneDevice.find('\0') != std::string::npos) {
          later = Error("valor de \"microfone_dispositivo\" contém o caractere NUL");
        }
        break;
      default: break;  // members that match no field are ignored
    }
    if (later) {
      logf("config.json: {}; usando o padrão", later.message());
      const Settings d;
      switch (jsonFieldFor(m.name, kKeys)) {
        case 7: s.PrivatePrograms = d.PrivatePrograms; break;
        case 8: s.PrivateTitles = d.PrivateTitles; break;
        case 9: s.HidePrivateBrowsing = d.HidePrivateBrowsing; break;
        default: s.MicrophoneDevice = d.MicrophoneDevice; break;
      }
    }
    if (e) return e;
  }
  return {};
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

Settings loadSettings(const std::string& path) {
  Settings s = defaultSettings();
  std::string bytes;
  const Error readErr = readFile(path, bytes);
  if (!readErr) {
    if (Error e = decodeSettings(bytes, s)) {
      logf("config.json inválido, usando o padrão sem regravar: {}", e.message());
      s = defaultSettings();
    }
  }
  repairSettings(s);
  if (readErr && isNotFound(readErr)) saveSettings(path, s);
  return s;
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
  if (Error e = decodeSettings(bytes, s)) return e;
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
                          a.MicrophoneDevice != b.MicrophoneDevice};
  static_assert(std::size(differs) == 11);
  std::vector<std::string> keys;
  for (size_t i = 0; i < kKeys.size(); ++i) {
    if (differs[i]) keys.push_back(kKeys[i]);
  }
  return keys;
}

}  // namespace gt
