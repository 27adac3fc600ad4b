#include "recorder/device_listing.h"

#include "base/log.h"
#include "base/unicode.h"

namespace gt {

namespace {

constexpr std::string_view kAlternative = "Alternative name \"";
// The alternative names of the devices of DirectShow's audio capture category
// (CLSID_AudioInputDeviceCategory) begin with it.
constexpr std::string_view kAudioCategory = "@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}";
// FFmpeg 4 marks no device with its kind: it lists the video devices after
// one header and the audio devices after another, each as a line that holds
// only the quoted name (after the "[dshow @ ...]" prefix of its log lines).
constexpr std::string_view kAudioHeader = "DirectShow audio devices";
constexpr std::string_view kVideoHeader = "DirectShow video devices";

// The kinds in the parentheses that start at `at` (` (audio)`, ` (video,
// audio)`, ` (none)`), without them; nullopt when none start there.
std::optional<std::string_view> kindsAt(std::string_view line, size_t at) {
  if (line.substr(at, 2) != " (") return std::nullopt;
  const size_t end = line.find(')', at + 2);
  if (end == std::string_view::npos) return std::nullopt;
  return line.substr(at + 2, end - at - 2);
}

bool hasKind(std::string_view kinds, std::string_view kind) {
  for (size_t from = 0;;) {
    const size_t comma = kinds.find(", ", from);
    if (kinds.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from) == kind) {
      return true;
    }
    if (comma == std::string_view::npos) return false;
    from = comma + 2;
  }
}

// The leftmost quoted name whose closing quote is followed by kinds that
// `accept` takes.
template <typename Accept>
std::optional<std::string> deviceOfKind(std::string_view line, Accept accept) {
  // A match starts at a quote and its name runs to the next quote, which must
  // begin the kinds; otherwise the next try starts at that quote.
  for (size_t open = line.find('"'); open != std::string_view::npos;) {
    const size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) break;
    if (close > open + 1) {
      const std::optional<std::string_view> kinds = kindsAt(line, close + 1);
      if (kinds && accept(*kinds)) return std::string(line.substr(open + 1, close - open - 1));
    }
    open = close;
  }
  return std::nullopt;
}

// White space as the regular expressions' \s takes it in the C locale.
}  // namespace

std::optional<std::string> markedAudioDevice(std::string_view line) {
  return deviceOfKind(line, [](std::string_view kinds) { return hasKind(kinds, "audio"); });
}

std::optional<std::string> unknownKindDevice(std::string_view line) {
  return deviceOfKind(line, [](std::string_view kinds) { return kinds == "none"; });
}

std::optional<std::string> alternativeName(std::string_view line) {
  for (size_t at = line.find(kAlternative); at != std::string_view::npos; at = line.find(kAlternative, at + 1)) {
    const size_t begin = at + kAlternative.size();
    const size_t close = line.find('"', begin);
    if (close == std::string_view::npos) break;  // no later try can close either
    if (close > begin) return std::string(line.substr(begin, close - begin));
  }
  return std::nullopt;
}

std::optional<std::string> bareDevice(std::string_view line) {
  size_t at = 0;
  // A line that begins with a bracket can only match through the prefix,
  // which ends at the first closing bracket.
  if (!line.empty() && line[0] == '[') {
    const size_t end = line.find(']');
    if (end == std::string_view::npos) return std::nullopt;
    at = end + 1;
  }
  while (at < line.size() && isAsciiSpace(line[at])) ++at;
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  const size_t close = line.find('"', at + 1);
  if (close == std::string_view::npos || close == at + 1) return std::nullopt;
  for (size_t i = close + 1; i < line.size(); ++i) {
    if (!isAsciiSpace(line[i])) return std::nullopt;
  }
  return std::string(line.substr(at + 1, close - at - 1));
}

std::vector<audioDevice> microphonesIn(const std::string& listing) {
  std::vector<std::string_view> lines;
  const std::string_view all(listing);
  for (size_t from = 0;;) {
    const size_t lf = all.find('\n', from);
    if (lf == std::string_view::npos) {
      lines.push_back(all.substr(from));
      break;
    }
    lines.push_back(all.substr(from, lf - from));
    from = lf + 1;
  }
  std::vector<audioDevice> found;
  bool inAudioSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::optional<std::string> alternative;
    if (i + 1 < lines.size()) alternative = alternativeName(lines[i + 1]);
    std::optional<std::string> name = markedAudioDevice(lines[i]);
    if (!name && inAudioSection) name = bareDevice(lines[i]);
    // A device whose pins tell no kind (Wine's DirectShow lists every
    // PulseAudio source so) is a microphone when it belongs to the audio
    // capture category.
    if (!name && alternative && alternative->starts_with(kAudioCategory)) name = unknownKindDevice(lines[i]);
    if (!name) {
      if (lines[i].find(kAudioHeader) != std::string_view::npos) inAudioSection = true;
      if (lines[i].find(kVideoHeader) != std::string_view::npos) inAudioSection = false;
      continue;
    }
    found.push_back(audioDevice{*name, alternative.value_or("")});
  }
  return found;
}

std::string chooseMicrophone(const std::vector<audioDevice>& devices, const std::string& wanted) {
  if (devices.empty()) {
    logf("nenhum microfone encontrado");
    return "";
  }
  if (!wanted.empty()) {
    for (const audioDevice& d : devices) {
      if (d.name == wanted || (!d.alternative.empty() && d.alternative == wanted)) return d.forEncoder();
    }
    logf("o microfone {} não está na lista, usando o automático", quoted(wanted));
  }
  return devices.front().forEncoder();
}

}  // namespace gt
