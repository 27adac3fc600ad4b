#include <gtest/gtest.h>

#include "recorder/device_listing.h"
#include "recorder/encoder.h"
#include "fakes.h"

namespace gt {
namespace {

using std::nullopt;

TEST(DeviceListing, LinesMatchAsTheirExpressionsWould) {
  struct Case {
    std::string line;
    std::optional<std::string> marked, alternative, bare, unknownKind = std::nullopt;
  };
  const Case cases[] = {
      {R"l([dshow @ 01] "Microfone (Realtek(R) Audio)" (audio))l", "Microfone (Realtek(R) Audio)", nullopt, nullopt},
      // A quote that closes one name opens the next try.
      {R"l("a" "b" (audio))l", "b", nullopt, nullopt},
      {R"l("" (audio) "c" (audio))l", "c", nullopt, nullopt},
      {R"l("Câmera" (video))l", nullopt, nullopt, nullopt},
      {"[dshow @ 01]     Alternative name \"@device_cm_{33D9A762}\\wave_{1}\"\r",
       nullopt, "@device_cm_{33D9A762}\\wave_{1}", nullopt},
      {R"l(Alternative name "" Alternative name "x")l", nullopt, "x", nullopt},
      {R"l(Alternative name "sem fim)l", nullopt, nullopt, nullopt},
      {"[dshow @ 01]  \"Null Input\"\r", nullopt, nullopt, "Null Input"},
      {"  \"Null Input\"  ", nullopt, nullopt, "Null Input"},
      {"[dshow @ 01] x \"Null Input\"", nullopt, nullopt, nullopt},
      {"[dshow @ 01 \"Null Input\"", nullopt, nullopt, nullopt},
      {"[a]b] \"x\"", nullopt, nullopt, nullopt},
      {"[dshow] \"\"", nullopt, nullopt, nullopt},
      {"[dshow] \"a\" b", nullopt, nullopt, nullopt},
      // FFmpeg 5 and later print every kind of the device's pins.
      {R"l("Placa de captura" (video, audio))l", "Placa de captura", nullopt, nullopt},
      {R"l("Placa" (audio, video))l", "Placa", nullopt, nullopt},
      {R"l("Fone (audiox)" (audiox))l", nullopt, nullopt, nullopt},
      {R"l("a" (video) "b" (audio))l", "b", nullopt, nullopt},
      {R"l("a" (audio)l", nullopt, nullopt, nullopt},
      {R"l([dshow @ 01] "Null Input" (none))l", nullopt, nullopt, nullopt, "Null Input"},
      {R"l("" (none) "b" (none))l", nullopt, nullopt, nullopt, "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markedAudioDevice(c.line), c.marked) << c.line;
    EXPECT_EQ(alternativeName(c.line), c.alternative) << c.line;
    EXPECT_EQ(bareDevice(c.line), c.bare) << c.line;
    EXPECT_EQ(unknownKindDevice(c.line), c.unknownKind) << c.line;
  }
}

// A name of a few ten thousand characters overflowed the stack of the
// backtracking regular expression engine that the lookup used before (the
// fuzz target of the listing crashed on such a line).
TEST(DeviceListing, AVeryLongNameIsFoundWithoutRunningOutOfStack) {
  test::LogCapture log;
  const std::string name(1 << 20, 'a');
  EXPECT_EQ(microphoneIn("[dshow @ 01] \"" + name + "\" (audio)\r\n"), name);
  EXPECT_EQ(microphoneIn("[dshow @ 01] DirectShow audio devices\r\n[dshow @ 01]  \"" + name + "\"\r\n"), name);
  EXPECT_EQ(microphoneIn("[dshow @ 01] \"m\" (audio)\r\n[dshow @ 01] Alternative name \"" + name + "\"\r\n"), name);
  EXPECT_TRUE(log.lines().empty());
}

TEST(MicrophoneChoice, TheChosenOneByEitherNameElseTheFirstWithALogLine) {
  const std::string listing =
      "[dshow @ 01] DirectShow audio devices\r\n[dshow @ 01]  \"Microfone (USB)\"\r\n"
      "[dshow @ 01]     Alternative name \"@device_cm_{33D9}\\wave_{1}\"\r\n"
      "[dshow @ 01]  \"Headset\"\r\n";
  const std::vector<audioDevice> devices = microphonesIn(listing);
  ASSERT_EQ(devices, (std::vector<audioDevice>{{"Microfone (USB)", "@device_cm_{33D9}\\wave_{1}"}, {"Headset", ""}}));
  struct Case {
    std::string wanted, device, logged;
  };
  const Case cases[] = {
      {"", "@device_cm_{33D9}\\wave_{1}", ""},
      {"Headset", "Headset", ""},
      {"Microfone (USB)", "@device_cm_{33D9}\\wave_{1}", ""},
      {"@device_cm_{33D9}\\wave_{1}", "@device_cm_{33D9}\\wave_{1}", ""},
      {"Sumiu", "@device_cm_{33D9}\\wave_{1}", "o microfone \"Sumiu\" não está na lista, usando o automático"},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    EXPECT_EQ(chooseMicrophone(devices, c.wanted), c.device) << c.wanted;
    EXPECT_EQ(log.lines(), c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
  }
  test::LogCapture log;
  EXPECT_EQ(chooseMicrophone({}, "Headset"), "");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"nenhum microfone encontrado"});
}

}  // namespace
}  // namespace gt
