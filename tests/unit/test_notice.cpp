#include <gtest/gtest.h>

#include "tray/dialogs.h"
#include "recorder/reminder.h"
#include "fakes.h"
#include "tray/notice.h"
#include "journals/probes.h"

namespace gt {
namespace {

TEST(Notice, WholeTextWithAndWithoutTheIdleParagraph) {
  Settings s;
  s.Folder = "C:\\Users\\Zé\\Gravador Tavu";
  s.IdleMinutes = 5;
  s.ReadScreenText = false;
  const std::string head =
      "O Gravador Tavu vai gravar esta tela enquanto você estiver conectado. Ele também anota o nome do programa e "
      "da janela em uso, onde você clica e em que horários digita. As teclas não são gravadas.\n\nTela: o monitor "
      "inteiro\n\nO microfone está desligado. Para ligar, use o menu do ícone.\n\nAs gravações ficam neste "
      "computador, na pasta:\nC:\\Users\\Zé\\Gravador Tavu\n\n";
  const std::string tail = "Nada é enviado pela internet. Para pausar ou desligar, use o ícone perto do relógio.";
  EXPECT_EQ(startNotice(s, 1),
            head + "Depois de 5 minutos sem uso do teclado e do mouse, ele para. Volta quando você mexer.\n\n" + tail);
  s.IdleMinutes = 0;
  EXPECT_EQ(startNotice(s, 1), head + tail);
  s.IdleMinutes = 1;
  EXPECT_EQ(idleText(s), "Depois de 1 minutos sem uso do teclado e do mouse, ele para. Volta quando você mexer.\n\n");
}

// The reading of the screen's text, on by default, is said where the
// recordings are; off, the notice does not speak of it.
TEST(Notice, TheScreensTextParagraphFollowsTheSetting) {
  Settings s;
  s.Folder = "D:\\x";
  const std::string on = startNotice(s, 1);
  const std::string paragraph =
      "Enquanto você está longe do computador, ele lê o texto que aparece nas gravações, para a busca, e o guarda na "
      "mesma pasta.\n\n";
  ASSERT_NE(on.find("D:\\x\n\n" + paragraph), std::string::npos) << on;
  s.ReadScreenText = false;
  std::string off = on;
  off.erase(off.find(paragraph), paragraph.size());
  EXPECT_EQ(startNotice(s, 1), off);
}

TEST(Notice, MicrophoneSentenceIsTheOnlyChange) {
  Settings s;
  s.Folder = "D:\\x";
  std::string off = startNotice(s, 1);
  s.Microphone = true;
  std::string on = startNotice(s, 1);
  const std::string offSentence = "O microfone está desligado. Para ligar, use o menu do ícone.";
  const std::string onSentence = "O microfone também é gravado. Para desligar, use o menu do ícone.";
  off.replace(off.find(offSentence), offSentence.size(), onSentence);
  EXPECT_EQ(off, on);
}

TEST(Notice, Screens) {
  EXPECT_EQ(describeScreens(0), "o monitor inteiro");
  EXPECT_EQ(describeScreens(1), "o monitor inteiro");
  EXPECT_EQ(describeScreens(2), "todos os 2 monitores");
  EXPECT_EQ(describeScreens(3), "todos os 3 monitores");
}

TEST(Dialogs, Answers) {
  test::FakePlatform p;
  test::LogCapture log;
  struct Case {
    MessageBoxAnswer box;
    int start;
    bool turnOn;
  } cases[] = {
      {{1, {}}, 0, false},   // IDOK
      {{2, {}}, 1, false},   // IDCANCEL, Esc or the close button
      {{6, {}}, 1, true},    // IDYES
      {{7, {}}, 1, false},   // IDNO
      {{0, Error("falhou")}, 2, false},
  };
  for (const auto& c : cases) {
    p.answers = {c.box, c.box};
    EXPECT_EQ(confirmStart(p, "aviso"), c.start);
    EXPECT_EQ(askTurnOn(p, "lembrete"), c.turnOn);
  }
  EXPECT_EQ(p.boxes[1].first, "lembrete\n\nSim: liga agora. Não: fica desligado hoje.");
  EXPECT_EQ(p.boxes[1].second, 4u);
  EXPECT_TRUE(log.contains("aviso de início falhou: falhou"));
  EXPECT_TRUE(log.contains("lembrete falhou: falhou"));
}

TEST(Idle, TickDifferenceAcrossTheWrap) {
  EXPECT_EQ(tickDifference(256u, 0xFFFFFF00u), std::chrono::milliseconds(512));
  EXPECT_EQ(tickDifference(1000u, 400u), std::chrono::milliseconds(600));
}

}  // namespace
}  // namespace gt
