#include "app/erase.h"

#include <memory>

#include "base/days.h"
#include "base/desktop.h"
#include "base/log.h"
#include "base/thread_name.h"
#include "journals/erase_journals.h"
#include "journals/journals_task.h"
#include "recorder/recorder.h"
#include "report/daily.h"

namespace gt {

namespace {

// The stopped file's cut keeps a margin of one frame interval; at the lowest
// frame rate the settings allow that is the widest, whatever rate each file
// was recorded at.
constexpr int64_t kSlowestFrameRate = 1;

std::string stamp(const Time& t) { return today(t) + " " + formatClock(t); }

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
               Task& journalsTask, JournalsJobs& jobs, report::DailyReports* reports)
    : recorder_(recorder),
      desktop_(desktop),
      clock_(clock),
      launcher_(launcher),
      user_(std::move(user)),
      journalsTask_(journalsTask),
      jobs_(jobs),
      reports_(reports) {}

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
  if (!recorder_.waitActedOn(kEraseHoldWait)) {
    failure = Error("a gravação não parou a tempo");
    told = "A gravação não parou a tempo, e nada foi apagado.";
  } else {
    // What was recorded until the encoder stopped belongs to the range.
    range.to = clock_.now();
    const std::string folder = recorder_.folder();
    const std::string ffmpeg = recorder_.ffmpeg();
    struct outcome {
      RecordingsErased recordings;
      Error journals;
    };
    auto result = std::make_shared<outcome>();
    const bool done = jobs_.runThere(
        journalsTask_,
        [=, launcher = launcher_, &clock = clock_, user = user_] {
          if (launcher != nullptr) {
            result->recordings =
                eraseRecordings(*launcher, clock, ffmpeg, folder, user, range.from, range.to, kSlowestFrameRate);
            logf("gravações apagadas: {}, cortadas: {}", result->recordings.removed, result->recordings.cut);
          }
          result->journals = eraseJournals(folder, user, range.from, range.to, choice != EraseChoice::Today);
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
  }
  recorder_.HoldForErase(false);

  if (reports_ != nullptr) {
    for (std::string day = today(range.from);; day = addDays(day, 1)) {
      if (!reports_->remakeIfWritten(day) && !failure) {
        failure = Error("o relatório de " + day + " não foi refeito");
        told = "O relatório de " + dayText(day) + " não pôde ser feito de novo; o antigo foi apagado.";
      }
      if (day >= today(range.to) || !isDay(day)) break;
    }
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

}  // namespace gt
