// The microphone lookup in the encoder's device listing. Whatever the tool
// prints, the lookup ends; a name it returns stands between double quotes in
// the listing and holds neither a double quote nor a line end, so it forms a
// single "audio=" argument; no name means the log says so, once. Line by
// line, the one-pass matchers agree with the regular expressions they stand
// for (on lines short enough for the backtracking engine's stack).
#include <regex>

#include "recorder/device_listing.h"
#include "recorder/encoder.h"
#include "fuzz_support.h"

using namespace gt;

namespace {

const std::regex markedExpression(R"re("([^"]+)" \(([^)]*, )?audio(, [^)]*)?\))re");
const std::regex unknownKindExpression(R"re("([^"]+)" \(none\))re");
const std::regex alternativeExpression(R"re(Alternative name "([^"]+)")re");
const std::regex bareExpression(R"re(^(\[[^\]]*\])?\s*"([^"]+)"\s*$)re");

std::optional<std::string> byExpression(const std::string& line, const std::regex& e, size_t group) {
  std::smatch m;
  if (!std::regex_search(line, m, e)) return std::nullopt;
  return m[group].str();
}

void checkMatchers(const std::string& line) {
  if (line.size() > 2000) return;
  FUZZ_CHECK(markedAudioDevice(line) == byExpression(line, markedExpression, 1));
  FUZZ_CHECK(unknownKindDevice(line) == byExpression(line, unknownKindExpression, 1));
  FUZZ_CHECK(alternativeName(line) == byExpression(line, alternativeExpression, 1));
  FUZZ_CHECK(bareDevice(line) == byExpression(line, bareExpression, 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string listing = fuzz::bytesOf(data, size);
  for (size_t from = 0; from <= listing.size();) {
    size_t lf = listing.find('\n', from);
    if (lf == std::string::npos) lf = listing.size();
    checkMatchers(listing.substr(from, lf - from));
    from = lf + 1;
  }

  fuzz::LogLines log;
  const std::string name = microphoneIn(listing);
  if (name.empty()) {
    FUZZ_CHECK(log.messages() == std::vector<std::string>{"nenhum microfone encontrado"});
    return 0;
  }
  FUZZ_CHECK(log.messages().empty());
  FUZZ_CHECK(name.find('"') == std::string::npos);
  FUZZ_CHECK(name.find('\n') == std::string::npos);
  FUZZ_CHECK(listing.find('"' + name + '"') != std::string::npos);
  FUZZ_CHECK(microphoneIn(listing) == name);
  return 0;
}
