// Erasing a range of time from the text journals, with the recordings and
// the other journals, at the person's request: the lines of text shown
// within the range go, every other line stays byte for byte.
#pragma once

#include <string>

#include "base/error.h"
#include "base/times.h"

namespace gt::text {

// The user's text journal of every day that [from, to] touches, rewritten
// atomically when it changed (removed when nothing is left); the first
// failure is returned and the other days are still done.
Error eraseText(const std::string& folder, const std::string& user, const Time& from, const Time& to);

}  // namespace gt::text
