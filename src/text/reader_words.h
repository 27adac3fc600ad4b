// The words of one line as the reader gives them, each with its confidence:
// words it is unsure of are left out, and so is a line of nothing but
// punctuation, so that what the journal gets is, as far as can be told,
// what was on the screen.
#pragma once

#include <string>

namespace gt::text {

// Words below this confidence (0..100) are left out.
inline constexpr float kMinWordConfidence = 60.0f;

class LineWords {
 public:
  void add(const std::string& word, float confidence);
  // The line so far (words apart by one space) and a fresh start; empty when
  // no word of it holds a letter or a digit.
  std::string take();

 private:
  std::string line_;
  bool meaningful_ = false;
};

}  // namespace gt::text
