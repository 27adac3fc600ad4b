// How long a recording's content runs, read from the Matroska file itself:
// the segment's duration the encoder writes when it finishes a file, or, in
// a file it never finished (the encoder was ended by force), the timestamp
// of the last frame or sound block its clusters hold. Reads only the few
// bytes it needs (a finished file's head), never the frames.
#pragma once

#include <optional>
#include <string>

#include "base/clock.h"

namespace gt {

// The length of the content from its first timestamp (the encoder starts
// every file at 0), or nullopt when the file is no Matroska file or holds no
// timestamp to read. Bytes of any shape give an answer or nullopt, never more
// reads than the file has elements.
std::optional<Duration> recordingLength(const std::string& path);

}  // namespace gt
