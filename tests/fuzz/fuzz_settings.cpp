// The settings file as a person or a broken disk may leave it. Whatever it
// holds, the loaded settings are within their ranges; the file is never
// rewritten by loading it; a file that does not decode is logged and gives
// all the defaults but the private-window rules it holds; rules that cannot
// be read are logged; and the loaded settings, saved, load back the same.
#include <cmath>

#include "base/files.h"
#include "fuzz_support.h"
#include "state/settings.h"

using namespace gt;

namespace {

const std::string kInvalid = "config.json inválido, usando o padrão sem regravar: ";
const std::string kRulesUnreadable = "regras de privacidade ilegíveis em config.json, parado até o arquivo ser corrigido: ";
// A later member's bad value, or a rule left out.
const std::string kMember = "config.json: ";

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0 && s.size() > prefix.size();
}

// The settings without the members a broken file still gives.
Settings withoutRules(Settings s) {
  const Settings d = defaultSettings();
  s.PrivatePrograms = d.PrivatePrograms;
  s.PrivateTitles = d.PrivateTitles;
  s.HidePrivateBrowsing = d.HidePrivateBrowsing;
  s.MicrophoneDevice = d.MicrophoneDevice;
  return s;
}

void checkRanges(const Settings& s) {
  FUZZ_CHECK(!s.Folder.empty());
  FUZZ_CHECK(std::isfinite(s.LimitGB) && s.LimitGB > 0);
  FUZZ_CHECK(s.FramesPerSecond >= 1 && s.FramesPerSecond <= 10);
  FUZZ_CHECK(s.SegmentMinutes >= 1 && s.SegmentMinutes <= 60);
  FUZZ_CHECK(s.IdleMinutes >= 0 && s.IdleMinutes <= 120);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::bytesOf(data, size);
  const std::string path = joinPath(fuzz::scratchFolder(), "config.json");
  fuzz::writePlain(path, bytes);

  Settings loaded;
  RulesReading rules;
  bool logged = false, loggedRules = false;
  {
    fuzz::LogLines log;
    loaded = loadSettings(path, &rules);
    for (const std::string& m : log.messages()) {
      FUZZ_CHECK(startsWith(m, kInvalid) || startsWith(m, kRulesUnreadable) || startsWith(m, kMember));
      logged = logged || startsWith(m, kInvalid);
      loggedRules = loggedRules || startsWith(m, kRulesUnreadable);
    }
  }
  FUZZ_CHECK(loggedRules == !rules.unreadable.empty());
  checkRanges(loaded);
  FUZZ_CHECK(fuzz::readPlain(path) == bytes);

  Settings decoded = defaultSettings();
  const bool decodes = !decodeSettings(bytes, decoded);
  FUZZ_CHECK(logged == !decodes);
  if (!decodes) FUZZ_CHECK(withoutRules(loaded) == defaultSettings());

  // What the program writes back (the microphone choice rewrites the whole
  // file) reads as the same settings, and writing those again gives the same
  // bytes.
  const std::string saved = encodeSettings(loaded);
  fuzz::writePlain(path, saved);
  fuzz::LogLines quiet;
  const Settings again = loadSettings(path);
  FUZZ_CHECK(quiet.messages().empty());
  FUZZ_CHECK(again == loaded);
  FUZZ_CHECK(encodeSettings(again) == saved);
  return 0;
}
