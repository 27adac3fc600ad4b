// The three shapes of a line in the encoder's DirectShow device listing that
// the microphone lookup looks for, matched as the regular expressions in the
// comments below would match them (leftmost match, its capture), but in one
// pass over the line: a backtracking regular expression engine recurses once
// per character of a name and overflows the stack on a line of some ten
// thousand characters, and the listing is text from another program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gt {

// `"([^"]+)" \(audio\)`: a quoted name marked as an audio device (FFmpeg 5
// and later).
std::optional<std::string> markedAudioDevice(std::string_view line);

// `Alternative name "([^"]+)"`: the device's other name, on the line after it.
std::optional<std::string> alternativeName(std::string_view line);

// `^(\[[^\]]*\])?\s*"([^"]+)"\s*$`: a line holding only a quoted name, after
// an optional "[dshow @ ...]" prefix (FFmpeg 4, where the section header
// tells the kind).
std::optional<std::string> bareDevice(std::string_view line);

}  // namespace gt
