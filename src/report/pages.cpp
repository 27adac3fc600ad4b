#include "report/pages.h"

#include "base/days.h"
#include "base/desktop.h"
#include "base/files.h"
#include "base/log.h"
#include "disk/chores.h"
#include "report/archive.h"
#include "report/search.h"
#include "report/week.h"

namespace gt::report {

namespace {

constexpr Duration kWatchPeriod = std::chrono::minutes(1);

}  // namespace

FolderPages::FolderPages(Desktop& desktop, Clock& clock, std::function<std::string()> folder, std::string user, Ask ask,
                         SummaryCache* cache)
    : desktop_(desktop),
      clock_(clock),
      folder_(std::move(folder)),
      user_(std::move(user)),
      ask_(std::move(ask)),
      cache_(cache) {}

FolderPages::~FolderPages() { shower_.end(); }

void FolderPages::show(const std::string& what,
                       std::function<std::optional<std::string>(PersonTask::Turn&, std::string& failure)> make) {
  const bool started = shower_.start([what, make = std::move(make), &desktop = desktop_](PersonTask::Turn& turn) {
    std::string failure;
    const std::optional<std::string> path = make(turn, failure);
    if (path && failure.empty()) {
      if (Error e = desktop.openInBrowser(*path)) {
        logf("não abriu {} no navegador: {}", what, e.message());
        failure = "A página foi feita, mas não abriu no navegador.\n\nEla está em:\n" + *path;
      } else {
        logf("abriu {} no navegador: {}", what, *path);
      }
    }
    if (!failure.empty()) (void)turn.waitForPerson([&] { (void)desktop.messageBox(failure, kButtonsOk); });
  });
  if (!started) logf("{} já está sendo feita", what);
}

void FolderPages::showWeek() {
  logLine("fazendo a página da semana");
  show("a semana", [this](PersonTask::Turn&, std::string& failure) -> std::optional<std::string> {
    const Written w = writeWeek(folder_(), user_, isoWeek(today(clock_.now())), clock_, cache_);
    if (w.error) {
      logf("não escreveu {}: {}", w.path, w.error.message());
      failure = "Não foi possível fazer a página da semana.\n\n" + w.error.message();
      return std::nullopt;
    }
    logf("página escrita: {}", w.path);
    return w.path;
  });
}

void FolderPages::search() {
  show("a procura", [this, ask = ask_](PersonTask::Turn& turn, std::string& failure) -> std::optional<std::string> {
    std::optional<std::string> text;
    // The program may close while the window is open: this object may then
    // be gone, so the task asks with its own copy of the question.
    if (!turn.waitForPerson([&] { text = ask ? ask() : std::nullopt; })) return std::nullopt;
    if (!text || searchKey(*text).empty()) {
      logLine("procura cancelada");
      return std::nullopt;
    }
    const Written w = writeSearch(folder_(), user_, *text, clock_);
    if (w.error) {
      logf("não escreveu a procura {}: {}", w.path, w.error.message());
      failure = "Não foi possível fazer a procura.\n\n" + w.error.message();
      return std::nullopt;
    }
    logf("procura escrita: {}", w.path);
    return w.path;
  });
}

void FolderPages::pass() {
  const IsoWeek week = isoWeek(today(clock_.now()));
  if (watchedWeek_ && *watchedWeek_ == week) return;
  const bool ended = watchedWeek_.has_value();
  watchedWeek_ = week;
  const IsoWeek before = previousWeek(week);
  const std::string folder = folder_();
  if (!ended && fileExists(weekPath(folder, user_, before))) return;
  bool held = false;
  for (const DayFiles& d : daysOfUser(folder, user_)) held = held || isoWeek(d.day) == before;
  if (!held) return;
  logf("fazendo a página da semana {}", weekName(before));
  const Written w = writeWeek(folder, user_, before, clock_, cache_);
  if (w.error) {
    logf("não escreveu {}: {}", w.path, w.error.message());
  } else {
    logf("página escrita: {}", w.path);
  }
}

void FolderPages::keep(Chores& chores) {
  chores.every(kWatchPeriod, true, [this] { pass(); });
}

void FolderPages::waitShown() { shower_.wait(); }

}  // namespace gt::report
