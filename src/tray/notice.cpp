#include "tray/notice.h"

#include <fmt/format.h>

namespace gt {

std::string describeScreens(int monitors) {
  if (monitors < 2) return "o monitor inteiro";
  return fmt::format("todos os {} monitores", monitors);
}

std::string idleText(const Settings& s) {
  if (s.IdleMinutes == 0) return "";
  return fmt::format("Depois de {} minutos sem uso do teclado e do mouse, ele para. Volta quando você mexer.\n\n",
                     s.IdleMinutes);
}

std::string screenTextText(const Settings& s) {
  if (!s.ReadScreenText) return "";
  return "Enquanto você está longe do computador, ele lê o texto que aparece nas gravações, para a busca, e o guarda "
         "na mesma pasta.\n\n";
}

std::string startNotice(const Settings& s, int monitors) {
  std::string text =
      "O Gravador Tavu vai gravar esta tela enquanto você estiver conectado. Ele também anota o nome do programa e da "
      "janela em uso, onde você clica e em que horários digita. As teclas não são gravadas.\n\nTela: ";
  text += describeScreens(monitors);
  text += "\n\n";
  text += s.Microphone ? "O microfone também é gravado. Para desligar, use o menu do ícone."
                       : "O microfone está desligado. Para ligar, use o menu do ícone.";
  text += "\n\n";
  text += "As gravações ficam neste computador, na pasta:\n";
  text += s.Folder;
  text += "\n\n";
  text += screenTextText(s);
  text += idleText(s);
  text += "Nada é enviado pela internet. Para pausar ou desligar, use o ícone ";
  text += "perto do relógio";
  text += ".";
  return text;
}

}  // namespace gt
