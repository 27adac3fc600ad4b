// The link that opens a moment of a recording: "gravador-tavu:" + the
// recording's file name, percent-encoded + "?t=" + the whole second into it,
// for example "gravador-tavu:ana%202027-01-04%2009-00-00.mkv?t=100". The
// pages write it; Windows hands it to "gravador-tavu.exe --momento" when it
// is clicked. Any page can start such a link, so what comes back is read as
// hostile: only a recording's bare name and a plain second pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gt {

inline constexpr char kMomentScheme[] = "gravador-tavu";
// Longer links are refused unread: a name is at most some 255 characters.
inline constexpr size_t kMaxMomentLink = 1024;
// More digits than a recording could have seconds.
inline constexpr size_t kMaxSecondDigits = 7;

// The link to second `second` (zero or more) of the recording named `name`.
std::string momentLink(std::string_view name, int64_t second);

struct MomentLink {
  std::string recording;  // a recording's file name, no folder
  int64_t second = 0;     // 0 to 9999999
  std::string error;      // why the link is refused (Portuguese); empty when it passed
};

// Reads a link as momentLink writes it. The scheme is taken in any letter
// case; the name, once decoded, must be a recording's name as the program
// gives them ("<user> YYYY-MM-DD HH-MM-SS.mkv", a user name that needs no
// cleaning, valid UTF-8, no separator, colon or control character), and the
// second a plain decimal number. Anything else, a query or fragment of any
// other form included, sets error. Whether the file exists, and how long
// it is, the caller checks against the folder.
MomentLink parseMomentLink(std::string_view link);

}  // namespace gt
