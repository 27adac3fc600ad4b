#include "text/erase_text.h"

#include "base/days.h"
#include "base/files.h"
#include "journals/erase_journals.h"
#include "text/text_journal.h"

namespace gt::text {

Error eraseText(const std::string& folder, const std::string& user, const Time& from, const Time& to) {
  Error first;
  const std::string last = today(to);
  for (std::string day = today(from); isDay(day); day = addDays(day, 1)) {
    const std::string path = textJournalPath(folder, user, day);
    std::string lines;
    if (Error e = readFile(path, lines)) {
      if (!isNotFound(e) && !first) first = e;
    } else if (const std::string kept = withoutRange(lines, day, from, to); kept != lines) {
      Error written = kept.empty() ? removeFile(path) : writeFileAtomic(path, kept);
      if (written && !first) first = written;
    }
    if (day >= last) break;
  }
  return first;
}

}  // namespace gt::text
