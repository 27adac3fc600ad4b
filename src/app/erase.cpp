#include "app/erase.h"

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

Eraser::~Eraser() {
  if (!task_.joinable()) return;
  bool asking;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->closing = true;
    asking = state_->asking;
  }
  // The question waits for the person; its task touches nothing of this
  // object once it is answered.
  if (asking) {
    task_.detach();
  } else {
    task_.join();
  }
}

void Eraser::request(EraseChoice choice) {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->busy || state_->closing) {
      logLine("já está apagando o que a pessoa pediu");
      return;
    }
    state_->busy = true;
    state_->asking = true;
  }
  if (task_.joinable()) task_.join();  // the previous one has ended
  task_ = std::thread([this, choice, state = state_, &desktop = desktop_] {
    nameThisThread("gt erase");
    const bool yes = desktop.confirm(eraseQuestion(choice), "Apagar", "Cancelar");
    {
      std::lock_guard<std::mutex> lock(state->mu);
      state->asking = false;
      if (state->closing || !yes) {
        if (!yes) logf("a pessoa desistiu de apagar {}", eraseChoiceText(choice));
        state->busy = false;
        return;
      }
    }
    const std::string failure = erase(choice);
    // From here on only what the task holds itself: the object may be gone
    // while the box is open.
    if (!failure.empty()) {
      {
        std::lock_guard<std::mutex> lock(state->mu);
        if (state->closing) {
          state->busy = false;
          return;
        }
        state->asking = true;
      }
      (void)desktop.messageBox(failure, kButtonsOk);
      std::lock_guard<std::mutex> lock(state->mu);
      state->asking = false;
    }
    std::lock_guard<std::mutex> lock(state->mu);
    state->busy = false;
  });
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
                eraseRecordings(*launcher, clock, ffmpeg, folder, user, range.from, kSlowestFrameRate);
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

void Eraser::wait() {
  if (task_.joinable()) task_.join();
}

}  // namespace gt
