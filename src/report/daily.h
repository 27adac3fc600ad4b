// When the running program makes its reports: today's from the tray, on a
// task of its own, opened in the default browser; the previous day's on the
// first pass after midnight; today's again when the program closes, quickly.
// One report is made at a time.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/clock.h"
#include "base/person_task.h"
#include "report/frames.h"
#include "report/overview.h"
#include "report/report.h"

namespace gt {
class Desktop;
class Chores;
}  // namespace gt

namespace gt::report {

class DailyReports {
 public:
  // frames may be null: the reports then have no pictures.
  DailyReports(Desktop& desktop, Clock& clock, std::string folder, std::string user, FrameGrabber* frames);
  // The recordings folder asked at each report, as the settings window may
  // move it while the program runs; from any task.
  DailyReports(Desktop& desktop, Clock& clock, std::function<std::string()> folder, std::string user,
               FrameGrabber* frames);
  // Hurries a report being made and waits for it, unless its failure message
  // is still open: that task is then left to the end of the process.
  ~DailyReports();
  DailyReports(const DailyReports&) = delete;
  DailyReports& operator=(const DailyReports&) = delete;

  // The tray's "Ver o relatório de hoje": makes today's report on a task of
  // its own and opens it in the default browser; a failure is logged and
  // shown in a message box. A click while one is being made is not queued.
  void showToday();
  // At close: today's report, with new pictures only for a short while; a
  // report being made meanwhile gives up its pictures at once. It all ends
  // within limit (the time the system leaves the process) and a few seconds
  // in any case; a report that would not be written in time is not begun,
  // and the earlier page, if any, stays.
  void writeTodayAtClose(Duration limit = Duration::max());
  // After an erase: the day's report made again, on the calling task, when
  // one was written before; true when there was none or it was made. One
  // that cannot be made again is removed, as it shows what was erased. The
  // other pages and exports made from the day go the same way (remake.h).
  bool remakeIfWritten(const std::string& day);
  // The same in another folder (one the recordings were kept in earlier).
  bool remakeIfWritten(const std::string& day, const std::string& folder);
  // One pass of the midnight watch: when the day has changed since the
  // previous pass, that day's report, once, made on a task of its own (the
  // pass runs among the journals' work, which a report would hold).
  void pass();
  // The watch among the chores: a pass every minute.
  void keep(Chores& chores);

  // For tests: waits for the tray's task to finish.
  void waitShown();
  // For tests: waits for the midnight report's task to finish.
  void waitWritten();

 private:
  Written write(const std::string& day, const ReportOptions& options);
  Written write(const std::string& folder, const std::string& day, const ReportOptions& options);
  ReportOptions options(Duration budget, bool hurried);
  // Waits for the report being made to end, for up to limit (none: for as
  // long as it takes), and takes the turn; false when the time ran out.
  bool takeTurn(Duration limit);
  void endTurn();

  Desktop& desktop_;
  Clock& clock_;
  const std::function<std::string()> folder_;
  const std::string user_;
  FrameGrabber* const frames_;
  PictureCache cache_;
  SummaryCache summaries_;  // the days of the index
  // One report at a time: the one whose turn it is.
  std::mutex turnMu_;
  std::condition_variable turnCv_;
  bool busy_ = false;
  Hurry hurry_;
  std::string watchedDay_;  // the midnight watch's own
  PersonTask shower_;  // the report from the tray, and its message box
  std::thread writer_;  // the midnight report's
};

}  // namespace gt::report
