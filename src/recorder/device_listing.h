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
#include <vector>

namespace gt {

// `"([^"]+)" \(([^)]*, )?audio(, [^)]*)?\)`: a quoted name whose kinds, in
// the parentheses that FFmpeg 5 and later print after it, include audio
// (" (audio)", " (video, audio)").
std::optional<std::string> markedAudioDevice(std::string_view line);

// `"([^"]+)" \(none\)`: a quoted name of a device whose pins told FFmpeg no
// kind.
std::optional<std::string> unknownKindDevice(std::string_view line);

// `Alternative name "([^"]+)"`: the device's other name, on the line after it.
std::optional<std::string> alternativeName(std::string_view line);

// `^(\[[^\]]*\])?\s*"([^"]+)"\s*$`: a line holding only a quoted name, after
// an optional "[dshow @ ...]" prefix (FFmpeg 4, where the section header
// tells the kind).
std::optional<std::string> bareDevice(std::string_view line);

// One microphone of the listing: the name a person reads, and the other name
// the encoder is best given (empty when the listing gives none).
struct audioDevice {
  std::string name;
  std::string alternative;

  // What the encoder's "audio=" takes.
  const std::string& forEncoder() const { return alternative.empty() ? name : alternative; }
  bool operator==(const audioDevice&) const = default;
};

// Every audio device of a DirectShow device listing, in its order: a quoted
// name whose kinds include audio (FFmpeg 5 and later, the encoder we ship),
// one of no kind ("(none)") whose alternative name is in DirectShow's audio
// capture category, or, in FFmpeg 4's listing, a line holding only a quoted
// name below the "DirectShow audio devices" header; the alternative name when
// the next line gives one.
std::vector<audioDevice> microphonesIn(const std::string& listing);

// The device the encoder records from: the one the person chose (by its name
// or its alternative name), else the first. A chosen one that is missing is
// logged and the first serves; none at all is logged and gives the empty
// text.
std::string chooseMicrophone(const std::vector<audioDevice>& devices, const std::string& wanted);

}  // namespace gt
