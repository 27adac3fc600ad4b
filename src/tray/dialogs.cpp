#include "tray/dialogs.h"

#include "base/log.h"
#include "base/desktop.h"

namespace gt {

int confirmStart(Desktop& desktop, const std::string& notice) {
  const std::string text =
      notice + "\n\nClique em OK para começar a gravar. Em Cancelar, ele fica desligado e você liga depois pelo ícone.";
  const MessageBoxAnswer answer = desktop.messageBox(text, kButtonsOkCancel);
  if (answer.error) {
    logf("aviso de início falhou: {}", answer.error.message());
    return 2;
  }
  return answer.code == kAnswerOk ? 0 : 1;
}

}  // namespace gt
