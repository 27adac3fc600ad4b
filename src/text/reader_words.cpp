#include "text/reader_words.h"

namespace gt::text {

void LineWords::add(const std::string& word, float confidence) {
  if (confidence < kMinWordConfidence || word.empty()) return;
  bool letters = false;
  for (const unsigned char c : word) {
    // Any byte of a multi-byte character counts: accented letters are letters.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80) letters = true;
  }
  if (!line_.empty()) line_ += ' ';
  line_ += word;
  meaningful_ = meaningful_ || letters;
}

std::string LineWords::take() {
  std::string out = meaningful_ ? std::move(line_) : std::string();
  line_.clear();
  meaningful_ = false;
  return out;
}

}  // namespace gt::text
