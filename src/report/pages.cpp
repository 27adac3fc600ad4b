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

FolderPages::~FolderPages() {
  if (!shower_.joinable()) return;
  bool waiting;
  {
    std::lock_guard<std::mutex> lock(shown_->mu);
    shown_->closing = true;
    waiting = shown_->waiting;
  }
  // A window waits for the person; once it closes the task sees closing and
  // uses nothing of this object.
  if (waiting) {
    shower_.detach();
  } else {
    shower_.join();
  }
}

void FolderPages::show(const std::string& what,
                       std::function<std::optional<std::string>(std::string& failure)> make) {
  if (shown_->busy.exchange(true)) {
    logf("{} já está sendo feita", what);
    return;
  }
  if (shower_.joinable()) shower_.join();  // the previous one has ended
  shower_ = std::thread([what, make = std::move(make), shown = shown_, &desktop = desktop_] {
    std::string failure;
    const std::optional<std::string> path = make(failure);
    if (path && failure.empty()) {
      if (Error e = desktop.openInBrowser(*path)) {
        logf("não abriu {} no navegador: {}", what, e.message());
        failure = "A página foi feita, mas não abriu no navegador.\n\nEla está em:\n" + *path;
      } else {
        logf("abriu {} no navegador: {}", what, *path);
      }
    }
    if (!failure.empty()) {
      {
        std::lock_guard<std::mutex> lock(shown->mu);
        if (shown->closing) {
          shown->busy = false;
          return;
        }
        shown->waiting = true;
      }
      (void)desktop.messageBox(failure, kButtonsOk);
      std::lock_guard<std::mutex> lock(shown->mu);
      shown->waiting = false;
    }
    shown->busy = false;
  });
}

void FolderPages::showWeek() {
  logLine("fazendo a página da semana");
  show("a semana", [this](std::string& failure) -> std::optional<std::string> {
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
  show("a procura", [this, shown = shown_](std::string& failure) -> std::optional<std::string> {
    {
      std::lock_guard<std::mutex> lock(shown->mu);
      shown->waiting = true;
    }
    const std::optional<std::string> text = ask_ ? ask_() : std::nullopt;
    {
      std::lock_guard<std::mutex> lock(shown->mu);
      shown->waiting = false;
      // The program is closing: this object may be gone.
      if (shown->closing) return std::nullopt;
    }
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

void FolderPages::waitShown() {
  if (shower_.joinable()) shower_.join();
}

}  // namespace gt::report
