// The process environment, read as UTF-8 text.
#pragma once

#include <string>

namespace gt {

// The value of an environment variable; empty when it is unset.
std::string getEnv(const std::string& name);
// The value of USERNAME; file names use sanitize(currentUser()).
std::string currentUser();
// Removes characters below U+0020 and < > : " / \ | ? * %; "usuario" when
// nothing is left.
std::string sanitize(const std::string& name);

}  // namespace gt
