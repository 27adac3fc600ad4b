#include "text/reading_schedule.h"

#include "base/log.h"

namespace gt::text {

std::string whyNotReading(const Presence& p) {
  if (!p.readingOn) return "a leitura do texto da tela está desligada";
  if (p.power == Power::Battery) return "o computador está na bateria";
  // A sleeping machine reads nothing; an erase under way holds the folder.
  if (p.state == StateAsleep || p.state == StateErasing) return "o computador não está disponível";
  // Away is told by the input itself, not by the state alone: the state says
  // "idle" until the supervision loop's next look, and the person may be
  // back already.
  const Duration limit = p.idleLimit > Duration::zero() ? p.idleLimit : kAwayWithoutLimit;
  const bool away = p.state == StateLocked || p.idle >= limit ||
                    ((p.state == StatePaused || p.state == StateOff) && p.idle >= kAwayWhilePaused);
  if (!away) return "a pessoa está usando o computador";
  return "";
}

void ReadingScheduler::run(Task& task) {
  std::string lastWhy = "(início)";
  const auto mayGoOn = [&] {
    if (task.stopping()) return false;
    const std::string why = whyNotReading(presence_.presence());
    if (why != lastWhy) {
      if (why.empty()) {
        logf("texto da tela: a pessoa saiu; lendo as gravações");
      } else if (lastWhy.empty()) {
        logf("texto da tela: leitura parada ({})", why);
      }
      lastWhy = why;
    }
    return why.empty();
  };
  while (!task.stopping()) {
    if (!mayGoOn()) {
      if (!task.sleep(kPresenceLook)) return;
      continue;
    }
    const Step step = work_.step(mayGoOn);
    if (step == Step::Nothing) {
      // Rests, but still looks at the person, so that the log and the next
      // reading follow their coming and going.
      const Duration until = task.clock().monotonic() + kNothingRest;
      while (task.clock().monotonic() < until) {
        if (!task.sleep(kPresenceLook)) return;
        if (!mayGoOn()) break;
      }
    }
  }
}

}  // namespace gt::text
