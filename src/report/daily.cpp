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
// After the pictures: the page drawn and written; of which its writing.
constexpr Duration kPageTime = std::chrono::seconds(1);
constexpr Duration kWriteTime = std::chrono::milliseconds(500);
constexpr Duration kWatchPeriod = std::chrono::minutes(1);

}  // namespace

DailyReports::DailyReports(Desktop& desktop, Clock& clock, std::string folder, std::string user, FrameGrabber* frames)
    : DailyReports(desktop, clock, [folder = std::move(folder)] { return folder; }, std::move(user), frames) {}

DailyReports::DailyReports(Desktop& desktop, Clock& clock, std::function<std::string()> folder, std::string user,
                           FrameGrabber* frames)
    : desktop_(desktop),
      clock_(clock),
      folder_(std::move(folder)),
      user_(std::move(user)),
      frames_(frames),
      watchedDay_(today(clock.now())) {}

DailyReports::~DailyReports() {
  hurry_.set();
  if (writer_.joinable()) writer_.join();  // gives up its pictures and ends soon
  shower_.end();
}

ReportOptions DailyReports::options(Duration budget, bool hurried) {
  ReportOptions o;
  o.frames = frames_;
  o.cache = &cache_;
  o.pictureBudget = budget;
  o.hurry = hurried ? &hurry_ : nullptr;
  return o;
}

bool DailyReports::takeTurn(Duration limit) {
  std::unique_lock<std::mutex> lock(turnMu_);
  if (limit == Duration::max()) {
    turnCv_.wait(lock, [this] { return !busy_; });
  } else if (!clock_.waitFor(lock, turnCv_, limit, [this] { return !busy_; })) {
    return false;
  }
  busy_ = true;
  return true;
}

void DailyReports::endTurn() {
  {
    std::lock_guard<std::mutex> lock(turnMu_);
    busy_ = false;
  }
  turnCv_.notify_all();
}

Written DailyReports::write(const std::string& day, const ReportOptions& options) {
  return write(folder_(), day, options);
}

Written DailyReports::write(const std::string& folder, const std::string& day, const ReportOptions& options) {
  Written w = writeReport(folder, user_, day, clock_, options);
  if (w.error) {
    logf("não escreveu o relatório {}: {}", w.path, w.error.message());
  } else {
    logf("relatório escrito: {}", w.path);
  }
  // The index with it; at close only in the time left, and without the
  // reports of other days.
  const bool hurried = hurry_.isSet();
  const Written index =
      writeIndex(folder, user_, clock_, &summaries_, hurried ? 0 : 31, hurried ? hurry_.writeBy() : Duration::max());
  if (index.error) logf("não escreveu {}: {}", index.path, index.error.message());
  return w;
}

void DailyReports::showToday() {
  const bool started = shower_.start([this, &desktop = desktop_](PersonTask::Turn& turn) {
    logLine("fazendo o relatório de hoje");
    takeTurn(Duration::max());
    const Written w = write(today(clock_.now()), options(Duration::max(), true));
    endTurn();
    // Cut short by the close: the program ends, and opens nothing now.
    if (hurry_.isSet()) return;
    std::string failure;
    if (w.error) {
      failure = "Não foi possível fazer o relatório de hoje.\n\n" + w.error.message();
    } else if (Error e = desktop.openInBrowser(w.path)) {
      logf("não abriu o relatório no navegador: {}", e.message());
      failure = "O relatório de hoje foi feito, mas não abriu no navegador.\n\nEle está em:\n" + w.path;
    } else {
      logf("abriu o relatório no navegador: {}", w.path);
    }
    // The object may be gone once the box is answered: nothing of it after.
    if (!failure.empty()) (void)turn.waitForPerson([&] { (void)desktop.messageBox(failure, kButtonsOk); });
  });
  if (!started) logLine("o relatório de hoje já está sendo feito");
}

void DailyReports::writeTodayAtClose(Duration limit) {
  const Duration start = clock_.monotonic();
  const Duration end = start + std::min(limit, kCloseBudget + kPageTime);
  const Duration writeBy = end - kWriteTime;
  // A report being made gives up its pictures now, and its page when it
  // could not be written in time.
  hurry_.set(writeBy);
  if (clock_.monotonic() > writeBy) {
    logLine("sem tempo para o relatório ao fechar");
    return;
  }
  if (!takeTurn(end - clock_.monotonic())) {
    logLine("sem tempo para o relatório ao fechar: o relatório anterior não terminou");
    return;
  }
  const Duration now = clock_.monotonic();
  if (now > writeBy) {
    logLine("sem tempo para o relatório ao fechar");
  } else {
    ReportOptions o = options(std::max(Duration::zero(), std::min(kCloseBudget, end - kPageTime - now)), false);
    o.writeBy = writeBy;
    write(today(clock_.now()), o);
  }
  endTurn();
}

bool DailyReports::remakeIfWritten(const std::string& day) { return remakeIfWritten(day, folder_()); }

bool DailyReports::remakeIfWritten(const std::string& day, const std::string& folder) {
  // The pages made from the journals that may still show what was erased;
  // the day's summary kept from before must not come back into the index.
  takeTurn(Duration::max());
  summaries_.forget(summaryKey(folder, user_, day));
  const bool pages = remakeDayPages(folder, user_, day, clock_);
  endTurn();
  const std::string path = reportPath(folder, user_, day);
  if (!fileExists(path)) return pages;
  takeTurn(Duration::max());
  const bool made = !write(folder, day, options(Duration::max(), true)).error;
  endTurn();
  if (made) return pages;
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
  writer_ = std::thread([this, finished] {
    takeTurn(Duration::max());
    write(finished, options(Duration::max(), true));
    endTurn();
  });
}

void DailyReports::keep(Chores& chores) {
  chores.every(kWatchPeriod, false, [this] { pass(); });
}

void DailyReports::waitShown() { shower_.wait(); }

void DailyReports::waitWritten() {
  if (writer_.joinable()) writer_.join();
}

}  // namespace gt::report
