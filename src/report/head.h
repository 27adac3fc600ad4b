// The frame of the pages that look across days (the index, the week, the
// search): the report's head, policy and style, so that every page lets
// nothing run and nothing in from outside.
#pragma once

#include <string>
#include <string_view>

namespace gt::report {

// The policy of every page: no script, no request, inline style and data:
// pictures only.
inline constexpr const char* kPagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'";

// From the doctype to <main>; title is plain text (escaped here), style is
// added after the report's own.
std::string pageStart(std::string_view title, std::string_view style = {});
// The footer line and the end of the document.
std::string pageEnd(std::string_view footer);

}  // namespace gt::report
