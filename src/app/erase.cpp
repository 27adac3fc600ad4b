#include "app/erase.h"

#include <memory>

#include "base/days.h"
#include "base/desktop.h"
#include "base/log.h"
#include "base/thread_name.h"
#include "app/erase_job.h"
#include "base/files.h"
#include "journals/journals_task.h"
#include "recorder/recorder.h"
#include "report/daily.h"

namespace gt {

namespace {

std::string stamp(const Time& t) { return today(t) + " " + formatClock(t); }

// The pages of every day and folder of the job made again; false when one
// could not be.
bool remakePages(report::DailyReports& reports, const EraseJob& job, std::string& failedDay) {
  bool ok = true;
  for (const std::string& folder : job.folders) {
    for (std::string day = today(job.from);; day = addDays(day, 1)) {
      if (!reports.remakeIfWritten(day, folder) && ok) {
        ok = false;
        failedDay = day;
      }
      if (day >= today(job.to) || !isDay(day)) break;
    }
  }
  return ok;
}

}  // namespace

std::string eraseQuestion(EraseChoice choice) {
  switch (choice) {
    case EraseChoice::Last15Minutes:
      return "Apagar a gravação e os diários dos últimos 15 minutos? Isso não pode ser desfeito.";
    case EraseChoice::LastHour:
      return "Apagar a gravação e os diários da última hora? Isso não pode ser desfeito.";
    case EraseChoice::Today:
    default: return "Apagar toda a gravação e todos os diários de hoje? Isso não pode ser desfeito.";
  }
}

Eraser::Eraser(Recorder& recorder, Desktop& desktop, Clock& clock, ProcessLauncher* launcher, std::string user,
               Task& journalsTask, JournalsJobs& jobs, report::DailyReports* reports, std::string intentPath)
    : recorder_(recorder),
      desktop_(desktop),
      clock_(clock),
      launcher_(launcher),
      user_(std::move(user)),
      journalsTask_(journalsTask),
      jobs_(jobs),
      reports_(reports),
      intentPath_(std::move(intentPath)) {}

Eraser::~Eraser() { task_.end(); }

void Eraser::request(EraseChoice choice) {
  const bool started = task_.start([this, choice, &desktop = desktop_](PersonTask::Turn& turn) {
    nameThisThread("gt erase");
    bool yes = false;
    // The question waits for the person; the program may close meanwhile.
    if (!turn.waitForPerson([&] { yes = desktop.confirm(eraseQuestion(choice), "Apagar", "Cancelar"); })) return;
    if (!yes) {
      logf("a pessoa desistiu de apagar {}", eraseChoiceText(choice));
      return;
    }
    const std::string failure = erase(choice);
    // The object may be gone once the box is answered: nothing of it after.
    if (!failure.empty()) (void)turn.waitForPerson([&] { (void)desktop.messageBox(failure, kButtonsOk); });
  });
  if (!started) logLine("já está apagando o que a pessoa pediu");
}

std::string Eraser::erase(EraseChoice choice) {
  EraseRange range = eraseRangeFor(choice, clock_.now());
  // Recording stops first: no encoder may write what is erased.
  recorder_.HoldForErase(true);
  Error failure;
  // What the person is told when something stayed; the log gets the error.
  std::string told;
  bool done = false;
  std::vector<std::string> jobFolders = {recorder_.folder()};
  if (!recorder_.waitActedOn(kEraseHoldWait)) {
    failure = Error("a gravação não parou a tempo");
    told = "A gravação não parou a tempo, e nada foi apagado.";
  } else {
    // What was recorded until the encoder stopped belongs to the range.
    range.to = clock_.now();
    const EraseJob job{choice, range.from, range.to, user_, recorder_.foldersSince(range.from)};
    // Written down before any file changes: a crash from here on is
    // finished at the next start.
    if (Error e = writeFileAtomic(intentPath_, eraseJobText(job))) {
      logf("não anotou o que está apagando em {}: {}", intentPath_, e.message());
    }
    const std::string ffmpeg = recorder_.ffmpeg();
    auto result = std::make_shared<ErasedFiles>();
    done = jobs_.runThere(
        journalsTask_,
        [=, launcher = launcher_, &clock = clock_] {
          *result = eraseJobFiles(job, launcher, clock, ffmpeg);
          logf("gravações apagadas: {}, cortadas: {}", result->recordings.removed, result->recordings.cut);
        },
        kEraseFilesWait);
    if (!done) {
      failure = Error("os arquivos não foram apagados a tempo");
      told = "Os arquivos não foram apagados a tempo.";
    } else {
      const RecordingsErased& r = result->recordings;
      failure = r.error ? r.error : result->journals;
      if (!r.kept.empty()) {
        told = "Estas gravações não puderam ser apagadas nem cortadas, talvez porque outro programa as esteja "
               "usando, e ficaram como eram:\n";
        for (const std::string& name : r.kept) told += "\n" + name;
        told += "\n\nFeche o programa que as usa e tente de novo.";
      }
      if (result->journals) {
        if (!told.empty()) told += "\n\n";
        told += "Os diários não puderam ser reescritos: " + result->journals.message();
      }
    }
    jobFolders = job.folders;
  }
  recorder_.HoldForErase(false);

  if (reports_ != nullptr) {
    std::string day;
    if (!remakePages(*reports_, EraseJob{choice, range.from, range.to, user_, jobFolders}, day) && !failure) {
      failure = Error("o relatório de " + day + " não foi refeito");
      told = "O relatório de " + dayText(day) + " não pôde ser feito de novo; o antigo foi apagado.";
    }
  }
  // Done, and the person told of what stayed: nothing for the next start.
  // Files still being erased on the journals' task are finished then.
  if (done) {
    if (Error e = removeFile(intentPath_); e && !isNotFound(e)) logf("não apagou {}: {}", intentPath_, e.message());
  }
  if (!failure) {
    logf("apagado a pedido da pessoa ({}): de {} a {}", eraseChoiceText(choice), stamp(range.from), stamp(range.to));
    return "";
  }
  logf("apagar {} falhou: de {} a {}: {}", eraseChoiceText(choice), stamp(range.from), stamp(range.to),
       failure.message());
  return "Não foi possível apagar tudo o que você pediu.\n\n" + told +
         "\n\nNenhum arquivo ficou pela metade: cada um está como era ou como você pediu.";
}

void Eraser::wait() { task_.wait(); }

void finishInterruptedErase(const std::string& intentPath, ProcessLauncher* launcher, Clock& clock,
                            const std::string& ffmpeg, report::DailyReports* reports) {
  std::string text;
  if (Error e = readFile(intentPath, text)) {
    if (!isNotFound(e)) logf("não leu {}: {}", intentPath, e.message());
    return;
  }
  const std::optional<EraseJob> job = parseEraseJob(text);
  if (!job) {
    logf("{} ilegível: o que estava sendo apagado não pôde ser terminado", intentPath);
  } else {
    logf("terminando de apagar o que a pessoa pediu ({}): de {} a {}", eraseChoiceText(job->choice),
         stamp(job->from), stamp(job->to));
    const ErasedFiles r = eraseJobFiles(*job, launcher, clock, ffmpeg);
    logf("gravações apagadas: {}, cortadas: {}", r.recordings.removed, r.recordings.cut);
    std::string day;
    const bool pages = reports == nullptr || remakePages(*reports, *job, day);
    if (r.recordings.error || r.journals || !pages) {
      logf("terminar de apagar falhou: {}",
           r.recordings.error ? r.recordings.error.message()
           : r.journals       ? r.journals.message()
                              : "o relatório de " + day + " não foi refeito");
    } else {
      logLine("terminado o que a pessoa pediu para apagar");
    }
  }
  if (Error e = removeFile(intentPath)) logf("não apagou {}: {}", intentPath, e.message());
}

}  // namespace gt
