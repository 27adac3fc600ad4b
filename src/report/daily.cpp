#include "report/daily.h"

#include "base/files.h"
#include "base/log.h"
#include "base/desktop.h"
#include "disk/chores.h"
#include "base/task.h"
#include "report/index.h"
#include "report/remake.h"

namespace gt::report {

namespace {

// At close the program is expected to end within seconds (log-off, an
// update): pictures not made by then get a placeholder.
constexpr Duration kCloseBudget = std::chrono::seconds(3);
constexpr Duration kWatchPeriod = std::chrono::minutes(1);

}  // namespace

DailyReports::DailyReports(Desktop& desktop, Clock& clock, std::string folder, std::string user, FrameGrabber* frames)
    : desktop_(desktop),
      clock_(clock),
      folder_(std::move(folder)),
      user_(std::move(user)),
      frames_(frames),
      watchedDay_(today(clock.now())) {}

DailyReports::~DailyReports() {
  hurry_ = true;
  if (writer_.joinable()) writer_.join();  // gives up its pictures and ends soon
  if (!shower_.joinable()) return;
  bool inBox;
  {
    std::lock_guard<std::mutex> lock(shown_->mu);
    shown_->closing = true;
    inBox = shown_->inBox;
  }
  // A message box waits for the person; its task uses nothing of this object
  // any more.
  if (inBox) {
    shower_.detach();
  } else {
    shower_.join();
  }
}

ReportOptions DailyReports::options(Duration budget, bool hurried) {
  ReportOptions o;
  o.frames = frames_;
  o.cache = &cache_;
  o.pictureBudget = budget;
  o.hurry = hurried ? &hurry_ : nullptr;
  return o;
}

Written DailyReports::write(const std::string& day, const ReportOptions& options) {
  std::lock_guard<std::mutex> lock(writing_);
  Written w = writeReport(folder_, user_, day, clock_, options);
  if (w.error) {
    logf("não escreveu o relatório {}: {}", w.path, w.error.message());
  } else {
    logf("relatório escrito: {}", w.path);
  }
  // The index with it; at close without the reports of other days.
  const Written index = writeIndex(folder_, user_, clock_, &summaries_, hurry_ ? 0 : 31);
  if (index.error) logf("não escreveu {}: {}", index.path, index.error.message());
  return w;
}

void DailyReports::showToday() {
  if (shown_->busy.exchange(true)) {
    logLine("o relatório de hoje já está sendo feito");
    return;
  }
  if (shower_.joinable()) shower_.join();  // the previous one has ended
  logLine("fazendo o relatório de hoje");
  shower_ = std::thread([this, shown = shown_, &desktop = desktop_] {
    const Written w = write(today(clock_.now()), options(Duration::max(), true));
    std::string failure;
    if (w.error) {
      failure = "Não foi possível fazer o relatório de hoje.\n\n" + w.error.message();
    } else if (Error e = desktop.openInBrowser(w.path)) {
      logf("não abriu o relatório no navegador: {}", e.message());
      failure = "O relatório de hoje foi feito, mas não abriu no navegador.\n\nEle está em:\n" + w.path;
    } else {
      logf("abriu o relatório no navegador: {}", w.path);
    }
    // From here on only what the task holds itself: the object may be gone
    // while the box is open.
    if (!failure.empty()) {
      {
        std::lock_guard<std::mutex> lock(shown->mu);
        if (shown->closing) {
          shown->busy = false;
          return;
        }
        shown->inBox = true;
      }
      (void)desktop.messageBox(failure, kButtonsOk);
      std::lock_guard<std::mutex> lock(shown->mu);
      shown->inBox = false;
    }
    shown->busy = false;
  });
}

void DailyReports::writeTodayAtClose() {
  hurry_ = true;  // a report being made gives up its pictures and ends soon
  write(today(clock_.now()), options(kCloseBudget, false));
}

bool DailyReports::remakeIfWritten(const std::string& day) {
  // The pages made from the journals that may still show what was erased.
  bool pages;
  {
    std::lock_guard<std::mutex> lock(writing_);
    pages = remakeDayPages(folder_, user_, day, clock_);
  }
  const std::string path = reportPath(folder_, user_, day);
  if (!fileExists(path)) return pages;
  if (!write(day, options(Duration::max(), true)).error) return pages;
  // The old page shows what was erased: none is better than that one.
  if (Error e = removeFile(path)) logf("não apagou o relatório antigo {}: {}", path, e.message());
  return false;
}

void DailyReports::pass() {
  const std::string day = today(clock_.now());
  if (day == watchedDay_) return;
  const std::string finished = watchedDay_;
  watchedDay_ = day;
  logf("fazendo o relatório de {}", finished);
  if (writer_.joinable()) writer_.join();  // yesterday's: long done
  writer_ = std::thread([this, finished] { write(finished, options(Duration::max(), true)); });
}

void DailyReports::keep(Chores& chores) {
  chores.every(kWatchPeriod, false, [this] { pass(); });
}

void DailyReports::waitShown() {
  if (shower_.joinable()) shower_.join();
}

void DailyReports::waitWritten() {
  if (writer_.joinable()) writer_.join();
}

}  // namespace gt::report
