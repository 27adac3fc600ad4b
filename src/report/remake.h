// After part of a day was erased from the journals: the pages and files made
// from them that may still show it are made again without it (the index, the
// day's week, the exports that cover the day) or, for the last search's
// results, removed, since the text searched is not kept.
#pragma once

#include <string>

#include "base/clock.h"

namespace gt::report {

// True when every one was made again or removed; failures are logged.
bool remakeDayPages(const std::string& folder, const std::string& user, const std::string& day, Clock& clock);

}  // namespace gt::report
