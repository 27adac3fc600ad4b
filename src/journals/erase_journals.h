// Erasing a range of time from the activity journal and the click and typing
// journal, at the person's request. The daily summary keeps its minutes: it
// holds no content.
#pragma once

#include <string>

#include "base/error.h"
#include "base/times.h"

namespace gt {

// The line the activity journal gets at the range's start, so that the time
// erased is not read as the window before it; "tudo de hoje" writes none.
inline constexpr const char* kErasedLine = "(apagado pela pessoa)";

// The journal text of one day (YYYY-MM-DD) without the lines whose time
// falls within [from, to]: every other line stays byte for byte, and so does
// a line without a time at its start. A typing period ("digitou", "até
// HH:MM:SS.t") that begins before the range and ends in it is cut to end
// where the range begins. With marker, the marker line is put in at from,
// among the lines kept, when from is on that day and lines were removed.
std::string withoutRange(const std::string& text, const std::string& day, const Time& from, const Time& to,
                         const std::string& marker = "");

// Both journals of the user for every day that the range touches, each
// rewritten atomically when it changed (removed when nothing is left). Every
// file ends whole, as it was or as asked; the first failure is returned and
// the others are still done.
Error eraseJournals(const std::string& folder, const std::string& user, const Time& from, const Time& to,
                    bool markActivity);

}  // namespace gt
