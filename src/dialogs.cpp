#include "dialogs.h"

#include "log.h"
#include "platform.h"

namespace gt {

int confirmStart(Platform& platform, const std::string& notice) {
  const std::string text =
      notice + "\n\nClique em OK para começar a gravar. Em Cancelar, ele fica desligado e você liga depois pelo ícone.";
  const MessageBoxAnswer answer = platform.messageBox(text, kButtonsOkCancel);
  if (answer.error) {
    logf("aviso de início falhou: {}", answer.error.message());
    return 2;
  }
  return answer.code == kAnswerOk ? 0 : 1;
}

bool askTurnOn(Platform& platform, const std::string& reminder) {
  const std::string text = reminder + "\n\nSim: liga agora. Não: fica desligado hoje.";
  const MessageBoxAnswer answer = platform.messageBox(text, kButtonsYesNo);
  if (answer.error) {
    logf("lembrete falhou: {}", answer.error.message());
    return false;
  }
  return answer.code == kAnswerYes;
}

}  // namespace gt
