#include "base/unicode.h"

#include "base/utf.h"

namespace gt {

std::string trimWhiteSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    if (!isWhiteSpace(decodeUtf8(text, next))) break;
    begin = next;
  }
  size_t end = begin;
  for (size_t i = begin; i < text.size();) {
    if (!isWhiteSpace(decodeUtf8(text, i))) end = i;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace gt
