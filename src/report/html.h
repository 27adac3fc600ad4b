// Texts that come from other programs (window titles, program names, reasons
// typed into a hand-edited journal) made safe for the report's page: valid
// UTF-8, no bidirectional controls, no control characters, shortened, and
// escaped for HTML text, double-quoted attributes and inline SVG alike.
#pragma once

#include <string>
#include <string_view>

namespace gt::report {

// Valid UTF-8 with every bidirectional control removed (they could turn the
// text around or spill over the text beside it), every other control
// character and noncharacter replaced by U+FFFD, and at most maxChars code
// points: a longer text is cut and ends with "…".
std::string tidy(std::string_view text, size_t maxChars);

// & < > " ' as character references: safe in HTML text, in a double-quoted
// attribute and in SVG text (no "<![CDATA[" or "]]>" can survive).
std::string escape(std::string_view text);

// tidy, then escape.
std::string safe(std::string_view text, size_t maxChars);

// A file name as a relative URL: every byte but A-Z a-z 0-9 - . _ ~ written
// as %XX, so that no name can reach another scheme, folder or fragment.
std::string relativeLink(std::string_view fileName);

}  // namespace gt::report
