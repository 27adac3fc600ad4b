// The pages across days while the program runs: the week's page of the
// week gone by on the first pass of a new week, and, from the tray, "Ver a
// semana" (this week so far) and "Procurar…" (a search typed into a small
// window), each made on a task of its own and opened in the default
// browser. One is made at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/person_task.h"
#include "report/overview.h"
#include "report/weeks.h"

namespace gt {
class Desktop;
class Chores;
}  // namespace gt

namespace gt::report {

class FolderPages {
 public:
  // ask shows the search window and gives the text typed, or nothing when
  // the person cancels; it is called on the page's task.
  using Ask = std::function<std::optional<std::string>()>;
  // folder gives the recordings folder, which the settings may change.
  FolderPages(Desktop& desktop, Clock& clock, std::function<std::string()> folder, std::string user, Ask ask,
              SummaryCache* cache = nullptr);
  // Waits for a page being made, unless its window or message box is open:
  // that task is then left to the end of the process.
  ~FolderPages();
  FolderPages(const FolderPages&) = delete;
  FolderPages& operator=(const FolderPages&) = delete;

  // "Ver a semana": this week's page so far.
  void showWeek();
  // "Procurar…": asks for the text, searches, shows the results.
  void search();
  // One pass of the week watch: on the first pass, and on the first of a new
  // week, the page of the week before, when it is missing or the week has
  // just ended.
  void pass();
  // The watch among the chores: a pass every minute.
  void keep(Chores& chores);

  // For tests: waits for the tray's task to finish.
  void waitShown();

 private:
  // Runs make on the task, opens what it wrote; what names the page in the
  // texts ("a semana", "a procura").
  void show(const std::string& what,
            std::function<std::optional<std::string>(PersonTask::Turn&, std::string& failure)> make);

  Desktop& desktop_;
  Clock& clock_;
  const std::function<std::string()> folder_;
  const std::string user_;
  const Ask ask_;
  SummaryCache* const cache_;
  std::optional<IsoWeek> watchedWeek_;  // the week watch's own
  PersonTask shower_;  // a page from the tray: the search window, the page, a message box
};

}  // namespace gt::report
