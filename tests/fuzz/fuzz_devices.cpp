// The microphone lookup in the encoder's device listing. Whatever the tool
// prints, the lookup ends; a name it returns stands between double quotes in
// the listing and holds neither a double quote nor a line end, so it forms a
// single "audio=" argument; no name means the log says so, once.
#include "encoder.h"
#include "fuzz_support.h"

using namespace gt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string listing = fuzz::bytesOf(data, size);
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
