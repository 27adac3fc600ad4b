#include "recorder/microphone_refusal.h"

namespace gt {

bool microphoneRefused(const std::string& encoderError) {
  return encoderError.find("Could not run graph") != std::string::npos ||
         encoderError.find("0x80070005") != std::string::npos;
}

}  // namespace gt
