#include "report/remake.h"

#include "base/days.h"
#include "base/files.h"
#include "base/log.h"
#include "report/export.h"
#include "report/index.h"
#include "report/search.h"
#include "report/week.h"

namespace gt::report {

namespace {

bool logged(const Written& w) {
  if (w.error) logf("não escreveu {}: {}", w.path, w.error.message());
  return !w.error;
}

}  // namespace

bool remakeDayPages(const std::string& folder, const std::string& user, const std::string& day, Clock& clock) {
  bool ok = true;
  const std::string search = searchPath(folder, user);
  if (fileExists(search)) {
    if (Error e = removeFile(search)) {
      logf("não apagou {}: {}", search, e.message());
      ok = false;
    }
  }
  const IsoWeek week = isoWeek(day);
  if (fileExists(weekPath(folder, user, week))) ok = logged(writeWeek(folder, user, week, clock)) && ok;
  if (fileExists(indexPath(folder, user))) ok = logged(writeIndex(folder, user, clock, nullptr, 0)) && ok;
  // "<user> <de> a <até> atividade.csv" with the day in its span.
  const std::string prefix = user + " ";
  const std::string suffix = " atividade.csv";
  for (const std::string& name : listFileNames(folder)) {
    if (name.size() != prefix.size() + 23 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string from = name.substr(prefix.size(), 10), to = name.substr(prefix.size() + 13, 10);
    if (name.substr(prefix.size() + 10, 3) != " a " || !isDay(from) || !isDay(to) || day < from || day > to) continue;
    ok = logged(writeExport(folder, user, from, to, clock.now())) && ok;
  }
  return ok;
}

}  // namespace gt::report
