// Percent-encoding of text in links (RFC 3986): what the pages write into an
// href and what a link hands back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gt {

// Every byte but the unreserved characters (letters, digits, "-._~") as %XX
// with capital hex digits, so that the result is one path segment that means
// the same in every browser.
std::string percentEncode(std::string_view text);

// The bytes that %XX (either letter case) stand for, the other characters as
// they are; nullopt when a "%" is not followed by two hex digits.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace gt
