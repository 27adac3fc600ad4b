#include <gtest/gtest.h>

#include "state/settings_form.h"

namespace gt {
namespace {

TEST(SettingsForm, EachFieldAsTheHintBesideItSaysOrShowsTheRange) {
  struct Case {
    formField field;
    std::string text;
    std::string problem;  // empty: valid
  };
  const std::string rate = "de 1 a 10", minutes = "de 1 a 60", idle = "de 0 a 120", limit = "um número maior que 0";
  const Case cases[] = {
      {formField::FramesPerSecond, "1", ""},
      {formField::FramesPerSecond, "10", ""},
      {formField::FramesPerSecond, " 5 ", ""},
      {formField::FramesPerSecond, "0", rate},
      {formField::FramesPerSecond, "11", rate},
      {formField::FramesPerSecond, "", rate},
      {formField::FramesPerSecond, "-1", rate},
      {formField::FramesPerSecond, "+2", rate},
      {formField::FramesPerSecond, "2,5", rate},
      {formField::FramesPerSecond, "2a", rate},
      {formField::FramesPerSecond, "99999999999999999999", rate},
      {formField::SegmentMinutes, "60", ""},
      {formField::SegmentMinutes, "61", minutes},
      {formField::SegmentMinutes, "0", minutes},
      {formField::IdleMinutes, "0", ""},
      {formField::IdleMinutes, "120", ""},
      {formField::IdleMinutes, "121", idle},
      {formField::IdleMinutes, "-1", idle},
      {formField::LimitGB, "20", ""},
      {formField::LimitGB, "2,5", ""},
      // As a Brazilian writes numbers: "." between thousands, "," before
      // the fraction; what another reading makes different is refused with
      // what to write, never taken as the smaller value.
      {formField::LimitGB, "1.000", ""},
      {formField::LimitGB, "1.000,5", ""},
      {formField::LimitGB, "12.345.678", ""},
      {formField::LimitGB, "1000", ""},
      {formField::LimitGB, "0,250", ""},
      {formField::LimitGB, "2,1250", ""},
      {formField::LimitGB, "2.5", "com vírgula: 2,5"},
      {formField::LimitGB, "1.00", "com vírgula: 1,00"},
      {formField::LimitGB, "1,000", "escreva 1000 ou 1"},
      {formField::LimitGB, "2,500", "escreva 2500 ou 2,5"},
      {formField::LimitGB, "1.0000", "com vírgula: 1,0000"},
      {formField::LimitGB, "1.00.000", limit},
      {formField::LimitGB, "1.000.00", limit},
      {formField::LimitGB, "1.", limit},
      {formField::LimitGB, "1.2.3", limit},
      {formField::LimitGB, "0,5", ""},
      {formField::LimitGB, ",5", ""},
      {formField::LimitGB, "0", limit},
      {formField::LimitGB, "0,0", limit},
      {formField::LimitGB, "-3", limit},
      {formField::LimitGB, "1,2,3", limit},
      {formField::LimitGB, ",", limit},
      {formField::LimitGB, "inf", limit},
      {formField::LimitGB, "1e3", limit},
      {formField::LimitGB, "", limit},
      {formField::Folder, "C:\\Users\\Zé\\Gravações", ""},
      {formField::Folder, "d:/gravações", ""},
      {formField::Folder, "\\\\servidor\\pasta", ""},
      {formField::Folder, "Z:\\tmp\\gravador e2e\\nova pasta", ""},
      {formField::Folder, "", "escolha uma pasta"},
      {formField::Folder, "   ", "escolha uma pasta"},
      {formField::Folder, "Gravações", "o caminho completo, como C:\\Gravações"},
      {formField::Folder, "C:Gravações", "o caminho completo, como C:\\Gravações"},
      {formField::Folder, "\\Gravações", "o caminho completo, como C:\\Gravações"},
      {formField::Folder, "C:\\a|b", "sem os caracteres < > : \" | ? *"},
      {formField::Folder, "C:\\a:b", "sem os caracteres < > : \" | ? *"},
      {formField::Folder, "C:\\quê?", "sem os caracteres < > : \" | ? *"},
      {formField::Folder, std::string("C:\\a\tb"), "sem os caracteres < > : \" | ? *"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fieldProblem(c.field, c.text), c.problem) << static_cast<int>(c.field) << " " << c.text;
  }
}

TEST(SettingsForm, TheFormOfSettingsGivesThemBackAndAnInvalidFieldGivesNone) {
  Settings s = defaultSettings();
  s.Folder = "C:\\Gravações";
  s.LimitGB = 2.5;
  s.FramesPerSecond = 4;
  s.SegmentMinutes = 60;
  s.IdleMinutes = 0;
  s.Microphone = true;
  s.MicrophoneDevice = "Microfone (USB)";
  s.NoticeOnStart = false;
  s.PrivatePrograms = {"KeePass.exe", "banco.exe"};
  s.PrivateTitles = {"Internet Banking"};
  s.HidePrivateBrowsing = false;
  s.ReadScreenText = false;
  settingsForm f = formFrom(s);
  EXPECT_EQ(f.limitGB, "2,5");
  EXPECT_FALSE(f.readScreenText);
  // The limit the form shows is read back as itself.
  for (const double limit : {1000.0, 2.125, 1234.5, 0.125, 20.0}) {
    s.LimitGB = limit;
    EXPECT_EQ(settingsFrom(formFrom(s), s)->LimitGB, limit) << formFrom(s).limitGB;
  }
  s.LimitGB = 2.5;
  EXPECT_EQ(f.privatePrograms, "KeePass.exe\r\nbanco.exe");
  EXPECT_EQ(settingsFrom(f, defaultSettings()), std::optional<Settings>(s));

  // The lists as typed: blank lines and the spaces around each go.
  f.privateTitles = "  Banco \r\n\r\n\nSenhas\n";
  EXPECT_EQ(settingsFrom(f, s)->PrivateTitles, (std::vector<std::string>{"Banco", "Senhas"}));
  // "Não gravar" keeps the device for the tray's microphone item.
  f.microphone = {false, ""};
  EXPECT_FALSE(settingsFrom(f, s)->Microphone);
  EXPECT_EQ(settingsFrom(f, s)->MicrophoneDevice, "Microfone (USB)");
  f.microphone = {true, ""};
  EXPECT_EQ(settingsFrom(f, s)->MicrophoneDevice, "");

  for (std::string settingsForm::*field :
       {&settingsForm::folder, &settingsForm::limitGB, &settingsForm::framesPerSecond, &settingsForm::segmentMinutes,
        &settingsForm::idleMinutes}) {
    settingsForm bad = formFrom(s);
    bad.*field = "x";
    EXPECT_EQ(settingsFrom(bad, s), std::nullopt);
  }
}

TEST(SettingsForm, TheMicrophoneListKeepsAChosenDeviceThatIsMissing) {
  const std::vector<std::string> listed = {"Microfone (USB)", "Headset"};
  struct Case {
    microphoneChoice chosen;
    std::vector<std::string> labels;
    size_t at;
  };
  const std::vector<std::string> common = {"Não gravar", "Automático", "Microfone (USB)", "Headset"};
  const Case cases[] = {
      {{false, ""}, common, 0},
      {{true, ""}, common, 1},
      {{true, "Headset"}, common, 3},
      {{false, "Headset"}, common, 0},
      {{true, "Sumiu"}, {"Não gravar", "Automático", "Microfone (USB)", "Headset", "Sumiu (não encontrado)"}, 4},
  };
  for (const Case& c : cases) {
    const std::vector<microphoneEntry> entries = microphoneEntries(listed, c.chosen);
    std::vector<std::string> labels;
    for (const microphoneEntry& e : entries) labels.push_back(e.label);
    EXPECT_EQ(labels, c.labels) << c.chosen.device;
    EXPECT_EQ(chosenEntry(entries, c.chosen), c.at) << c.chosen.device;
  }
  // Chosen from the list, each entry stands for its device.
  const std::vector<microphoneEntry> entries = microphoneEntries(listed, {true, "Sumiu"});
  EXPECT_EQ(entries[2].choice, (microphoneChoice{true, "Microfone (USB)"}));
  EXPECT_EQ(entries[4].choice, (microphoneChoice{true, "Sumiu"}));
}

}  // namespace
}  // namespace gt
