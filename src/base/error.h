// A failure travels as a value: an empty Error means success.
#pragma once

#include <string>
#include <utility>

namespace gt {

// A sentinel that an error can carry through wrapping, so that a caller can
// recognise it by identity rather than by its text.
struct ErrorTag {
  const char* text;
};

class [[nodiscard]] Error {
 public:
  Error() = default;
  explicit Error(std::string message, int code = 0) : message_(std::move(message)), code_(code), failed_(true) {}
  // An error whose text is the tag's text, or that wraps it under a longer text.
  Error(const ErrorTag& tag, std::string message) : message_(std::move(message)), failed_(true), tag_(&tag) {}

  // True when this error is, or wraps, the tag.
  bool is(const ErrorTag& tag) const { return tag_ == &tag; }

  explicit operator bool() const { return failed_; }
  const std::string& message() const { return message_; }
  // The system's error number when there is one (errno or GetLastError), else 0.
  int code() const { return code_; }

 private:
  std::string message_;
  int code_ = 0;
  bool failed_ = false;
  const ErrorTag* tag_ = nullptr;
};

}  // namespace gt
