// The tray's "Apagar…": the person's question answered first, then the
// moment erased on a task of its own. Recording stops cleanly, the
// recordings and the journals of the range go (on the journals' own task,
// so no journal line races the rewrite), the day's report is made again if
// there was one, and recording goes on in a new file. One erase at a time.
#pragma once

#include <string>

#include "base/clock.h"
#include "base/person_task.h"
#include "recorder/erase.h"

namespace gt {

class Desktop;
class JournalsJobs;
class ProcessLauncher;
class Recorder;
class Task;
namespace report {
class DailyReports;
}  // namespace report

// How long recording may take to stop before the erase gives up, and how long
// the files may take.
inline constexpr Duration kEraseHoldWait = std::chrono::seconds(15);
inline constexpr Duration kEraseFilesWait = std::chrono::minutes(5);

class Eraser {
 public:
  // launcher starts the encoder that cuts recordings back; without one a
  // recording that begins before the range cannot be cut and stays whole.
  // reports may be null.
  // intentPath is where the erase under way is written down (erase_job.h).
  Eraser(Recorder& recorder, Desktop& desktop, Clock& clock, ProcessLauncher* launcher, std::string user,
         Task& journalsTask, JournalsJobs& jobs, report::DailyReports* reports, std::string intentPath);
  // Waits for an erase under way; one whose question or failure message is
  // still open is left to the end of the process (it then does nothing more).
  ~Eraser();
  Eraser(const Eraser&) = delete;
  Eraser& operator=(const Eraser&) = delete;

  // The click on one of the submenu's items, from the tray's task; returns at
  // once. A click while an erase runs is not queued.
  void request(EraseChoice choice);
  // For tests: waits for the erase's task to end.
  void wait();

 private:
  // The erase itself; the message for the person when it failed, else empty.
  std::string erase(EraseChoice choice);

  Recorder& recorder_;
  Desktop& desktop_;
  Clock& clock_;
  ProcessLauncher* const launcher_;
  const std::string user_;
  Task& journalsTask_;
  JournalsJobs& jobs_;
  report::DailyReports* const reports_;
  const std::string intentPath_;
  PersonTask task_;  // the question, the erase, and a message box after it
};

// At start, before anything records: an erase that a crash or a forced end
// cut short (its intent still at intentPath) is done again whole, with its
// pages made again, and its intent removed. Nothing to do when there is none.
void finishInterruptedErase(const std::string& intentPath, ProcessLauncher* launcher, Clock& clock,
                            const std::string& ffmpeg, report::DailyReports* reports);

// The question, for "os últimos 15 minutos" and the others.
std::string eraseQuestion(EraseChoice choice);

}  // namespace gt
