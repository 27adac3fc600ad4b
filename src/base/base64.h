#pragma once

#include <string>
#include <string_view>

namespace gt {

// RFC 4648 base64, standard alphabet, with padding and no line breaks: the
// report's data: URIs.
std::string base64(std::string_view bytes);

}  // namespace gt
