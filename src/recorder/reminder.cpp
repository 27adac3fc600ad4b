#include "recorder/reminder.h"

#include "base/desktop.h"
#include "base/log.h"

namespace gt {

bool askTurnOn(Desktop& desktop, const std::string& reminder) {
  const std::string text = reminder + "\n\nSim: liga agora. Não: fica desligado hoje.";
  const MessageBoxAnswer answer = desktop.messageBox(text, kButtonsYesNo);
  if (answer.error) {
    logf("lembrete falhou: {}", answer.error.message());
    return false;
  }
  return answer.code == kAnswerYes;
}

}  // namespace gt
