// A failure travels as a value: an empty Error means success.
#pragma once

#include <string>
#include <utility>

namespace gt {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, int code = 0) : message_(std::move(message)), code_(code), failed_(true) {}

  explicit operator bool() const { return failed_; }
  const std::string& message() const { return message_; }
  // The system's error number when there is one (errno or GetLastError), else 0.
  int code() const { return code_; }

 private:
  std::string message_;
  int code_ = 0;
  bool failed_ = false;
};

}  // namespace gt
