// The user's settings, "config.json" in the application data folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace gt {

struct Settings {
  std::string Folder;          // "pasta": the recordings folder
  double LimitGB = 20;         // "limite_gb": size limit of the folder, in 2^30 bytes
  int64_t FramesPerSecond = 2; // "quadros_por_segundo": 1..10
  int64_t SegmentMinutes = 15; // "minutos_por_arquivo": 1..60
  bool Microphone = false;     // "microfone"
  bool NoticeOnStart = true;   // "avisar_ao_abrir"
  int64_t IdleMinutes = 5;     // "parar_sem_uso_minutos": 0..120, 0 never stops
  // Windows kept out of every recording: programs by image file name
  // ("KeePass.exe") and texts a title contains, both without regard to
  // letter case, and the browsers' private windows.
  std::vector<std::string> PrivatePrograms;  // "programas_privados"
  std::vector<std::string> PrivateTitles;    // "titulos_privados"
  bool HidePrivateBrowsing = true;           // "esconder_janelas_anonimas"
  // The microphone's DirectShow name; empty: the first one the encoder lists.
  std::string MicrophoneDevice;  // "microfone_dispositivo"
  // The text on the screen read from the recordings while the person is away.
  bool ReadScreenText = true;  // "ler_texto_da_tela"

  bool operator==(const Settings&) const = default;
};

// What reading config.json made of the private-window rules.
struct RulesReading {
  // Why the rules could not be read at all (a broken file, a list that is
  // not one), in Portuguese; empty when they were, or when there is no file.
  // Recording stops while it is not empty: a rule the person wrote must not
  // go unheeded.
  std::string unreadable;
  // Each item of a list that was left out, said in Portuguese; the list's
  // other items hold.
  std::vector<std::string> skipped;

  bool operator==(const RulesReading&) const = default;
};

// config.json as it is now, decoded onto the defaults and repaired, with
// nothing created, written or logged: the settings to use (the rules of a
// file whose other members are broken are kept), the error when the file
// exists but cannot be read or is broken (its rules among it), and what
// became of the rules.
struct SettingsFile {
  Settings settings;
  Error error;
  bool missing = false;
  bool readFailed = false;  // it exists and could not be read
  bool invalid = false;     // it was read and does not decode: only its rules are used
  RulesReading rules;
};
SettingsFile readSettingsFile(const std::string& path);

// USERPROFILE joined with "Gravador Tavu" (the relative folder when unset).
std::string defaultRecordingsFolder();
Settings defaultSettings();

// Reads, decodes and repairs the file; never fails. A missing file is created
// with the values in use; a broken one is logged and left for the person to
// mend, and the defaults serve for this run, with the file's private-window
// rules where they can be read. What became of the rules goes to rules.
Settings loadSettings(const std::string& path, RulesReading* rules = nullptr);
// Writes the whole file atomically; logs its own failure.
void saveSettings(const std::string& path, const Settings& settings);
// The same write, for a caller that tells the person: the failure is returned
// and not logged.
Error writeSettings(const std::string& path, const Settings& settings);
// The file as it is now, decoded onto the defaults and repaired, without
// creating, rewriting or logging anything but a later member's bad value: an
// error when it cannot be read or is broken.
Error readSettings(const std::string& path, Settings& settings);
// The JSON keys of the members that differ, in the file's order.
std::vector<std::string> changedMembers(const Settings& before, const Settings& after);

// The file's bytes and the decoding, for the loader and for tests.
std::string encodeSettings(const Settings& settings);
// An error for the members of the first seven (then settings is to be
// dropped, all but the rules); the rules' own trouble goes to rules, or to
// the log without it.
Error decodeSettings(const std::string& bytes, Settings& settings, RulesReading* rules = nullptr);
// Replaces every out-of-range field by its default, and drops the empty
// entries of the private lists (an empty text would match every title).
void repairSettings(Settings& settings);

}  // namespace gt
