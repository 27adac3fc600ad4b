#include <gtest/gtest.h>

#include "recorder/capture.h"

namespace gt {
namespace {

using Args = std::vector<std::string>;

// The system as a test sets it up: the fallback memory is the session's.
class FakeCaptureSystem final : public CaptureSystem {
 public:
  bool offers = true;
  std::optional<ScreenLayout> monitors;
  std::optional<CaptureRect> screen;  // what gdigrab is told; by default it finds the screen itself
  bool fellBack = false;
  int remembered = 0;

  bool offersDuplication() override { return offers; }
  std::optional<ScreenLayout> layout() override { return monitors; }
  std::optional<CaptureRect> virtualScreen() override { return screen; }
  bool fellBackThisSession() override { return fellBack; }
  void rememberFallback() override {
    fellBack = true;
    ++remembered;
  }
};

const ScreenLayout kOneMonitor{{0, 0, 1920, 1080}, {{0, 0, 1920, 1080}}};
// A second monitor left of the primary, lower and smaller: the virtual
// screen starts at a negative x, and part of it is on no monitor.
const ScreenLayout kTwoMonitors{{-1280, 0, 3200, 1080}, {{0, 0, 1920, 1080}, {-1280, 56, 1280, 1024}}};

// What the encoder prints at -loglevel info for one frame of Desktop
// Duplication through lavfi (the shape FFmpeg 7.1 prints for gdigrab under
// Wine, with lavfi's codec).
std::string probeOutput(int64_t width, int64_t height) {
  return "Input #0, lavfi, from 'ddagrab=output_idx=0':\r\n"
         "  Duration: N/A, start: 0.000000, bitrate: N/A\r\n"
         "  Stream #0:0: Video: wrapped_avframe, bgra, " +
         std::to_string(width) + "x" + std::to_string(height) +
         " [SAR 1:1 DAR 16:9], 2 fps, 2 tbr, 1000k tbn\r\n"
         "Stream mapping:\r\n"
         "  Stream #0:0 -> #0:0 (wrapped_avframe (native) -> wrapped_avframe (native))\r\n"
         "Output #0, null, to 'pipe:':\r\n"
         "  Stream #0:0: Video: wrapped_avframe, bgra, 640x480, q=2-31, 200 kb/s, 2 fps, 2 tbn\r\n";
}

TEST(CaptureLines, GdigrabTakesTheWholeVirtualScreenWithThePointer) {
  EXPECT_EQ(gdigrabInput(2), (Args{"-f", "gdigrab", "-framerate", "2", "-draw_mouse", "1", "-probesize", "32",
                                   "-analyzeduration", "0", "-i", "desktop"}));
  // Told the virtual screen, as the program tells it, left of the primary
  // monitor too.
  EXPECT_EQ(gdigrabInput(2, kTwoMonitors.virtualScreen),
            (Args{"-f", "gdigrab", "-framerate", "2", "-draw_mouse", "1", "-probesize", "32", "-analyzeduration", "0",
                  "-offset_x", "-1280", "-offset_y", "0", "-video_size", "3200x1080", "-i", "desktop"}));
  EXPECT_EQ(gdigrabInput(2, CaptureRect{0, 0, 0, 0}), gdigrabInput(2)) << "an empty screen is no size to give";
}

TEST(CaptureLines, DuplicationOfOneMonitorIsOneGrabDownloadedAsBgra) {
  // hwdownload brings the frame from the graphics card; BGRA is what gdigrab
  // gives, so the rest of the line (fps, scale to yuv420p) is the same.
  EXPECT_EQ(duplicationInput(2, kOneMonitor),
            (Args{"-f", "lavfi", "-i", "ddagrab=output_idx=0:framerate=2:draw_mouse=1,hwdownload,format=bgra"}));
}

TEST(CaptureLines, DuplicationOfTwoMonitorsPlacesEachWhereItLiesOnTheVirtualScreen) {
  // One grab per output, in DXGI's order; xstack puts each at its place
  // relative to the virtual screen's top left corner (the left monitor at
  // x 0, the primary at 1280), the part on no monitor black, so the frame is
  // the virtual screen as gdigrab sees it.
  EXPECT_EQ(duplicationInput(3, kTwoMonitors),
            (Args{"-f", "lavfi", "-i",
                  "ddagrab=output_idx=0:framerate=3:draw_mouse=1,hwdownload,format=bgra[m0];"
                  "ddagrab=output_idx=1:framerate=3:draw_mouse=1,hwdownload,format=bgra[m1];"
                  "[m0][m1]xstack=inputs=2:layout=1280_0|0_56:fill=black"}));
}

TEST(CaptureLines, TheProbeReadsOneFrameAtInfoLevelAndWritesNothing) {
  EXPECT_EQ(probeArgs({"-f", "lavfi", "-i", "g"}), (Args{"-hide_banner", "-loglevel", "info", "-nostdin", "-f",
                                                         "lavfi", "-i", "g", "-frames:v", "1", "-f", "null", "-"}));
}

TEST(CaptureProbe, FrameSizeIsInputZerosVideoSize) {
  struct Case {
    std::string what, output;
    std::optional<CaptureRect> size;
  };
  const Case cases[] = {
      {"lavfi's stream, not the output's", probeOutput(3200, 1080), CaptureRect{0, 0, 3200, 1080}},
      {"the encoder's own gdigrab under Wine",
       "[gdigrab @ 0000000000c822c0] Capturing whole desktop as 1280x720x32 at (0,0)\r\n"
       "Input #0, gdigrab, from 'desktop':\r\n"
       "  Stream #0:0: Video: bmp, bgra, 1280x720, 58983 kb/s, 2 fps, 1000k tbr, 1000k tbn\r\n",
       CaptureRect{0, 0, 1280, 720}},
      {"a size with its aspect after it", "Input #0, x\n  Stream #0:0: Video: h264 (High), yuv420p(tv, bt709), "
       "1920x1080 [SAR 1:1 DAR 16:9], 2 fps\n", CaptureRect{0, 0, 1920, 1080}},
      {"no input was opened", "[Parsed_ddagrab_0 @ 01] Failed to create D3D11VA device.\r\n", std::nullopt},
      {"an output stream only", "Output #0, null\n  Stream #0:0: Video: wrapped_avframe, bgra, 640x480\n",
       std::nullopt},
      {"no size among the fields", "Input #0, x\n  Stream #0:0: Video: wrapped_avframe, bgra, x480, 0x\n",
       std::nullopt},
      {"digits without end", "Input #0\n  Stream #0:0: Video: a, 99999999999999999999x1\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(probedFrameSize(c.output), c.size) << c.what;
}

struct ChoiceRun {
  std::vector<Args> probes;
  ProbeRun answer;
  CaptureProbe probe() {
    return [this](const Args& input) {
      probes.push_back(input);
      return answer;
    };
  }
};

TEST(CaptureChoice, DuplicationThatStartsWithTheVirtualScreensSizeIsUsedAndNotProbedAgain) {
  FakeCaptureSystem system;
  system.monitors = kTwoMonitors;
  CaptureChooser chooser(system);
  ChoiceRun run{{}, ProbeRun{true, probeOutput(3200, 1080)}};
  const VideoCapture first = chooser.choose(2, run.probe());
  EXPECT_EQ(first.args, duplicationInput(2, kTwoMonitors));
  EXPECT_EQ(first.logLine, "captura: Duplicação da Área de Trabalho (2 monitores, 3200x1080)");
  ASSERT_EQ(run.probes.size(), 1u);
  EXPECT_EQ(run.probes[0], duplicationInput(2, kTwoMonitors));
  // The same layout worked: the next run starts without a probe.
  EXPECT_EQ(chooser.choose(2, run.probe()).args, first.args);
  EXPECT_EQ(run.probes.size(), 1u);
  // Another layout (a monitor unplugged) is probed again.
  system.monitors = kOneMonitor;
  run.answer.output = probeOutput(1920, 1080);
  const VideoCapture single = chooser.choose(2, run.probe());
  EXPECT_EQ(single.logLine, "captura: Duplicação da Área de Trabalho (1 monitor, 1920x1080)");
  EXPECT_EQ(run.probes.size(), 2u);
  EXPECT_EQ(system.remembered, 0);
}

TEST(CaptureChoice, FallsBackToGdigrabAndRemembersItForTheSession) {
  struct Case {
    std::string what;
    std::optional<ScreenLayout> layout;
    ProbeRun answer;
    std::string log;
  };
  const Case cases[] = {
      // Under Wine (and with a driver that refuses it) the filter fails at
      // once: its own first line says why.
      {"it does not start", kOneMonitor,
       ProbeRun{false, "\r\n[Parsed_ddagrab_0 @ 0000000000c83b40] Failed to create D3D11VA device.\r\n"
                       "Error opening input files: Unknown error occurred\r\n"},
       "captura: gdigrab (a Duplicação da Área de Trabalho não iniciou: [Parsed_ddagrab_0 @ 0000000000c83b40] "
       "Failed to create D3D11VA device.)"},
      {"it ends without a word", kOneMonitor, ProbeRun{false, ""},
       "captura: gdigrab (a Duplicação da Área de Trabalho não iniciou: sem mensagem)"},
      // A monitor on another graphics adapter is out of this duplication's
      // reach: its frame is smaller than the virtual screen, and gdigrab
      // records all of it.
      {"its frame is not the virtual screen", kTwoMonitors, ProbeRun{true, probeOutput(1920, 1080)},
       "captura: gdigrab (a Duplicação da Área de Trabalho deu quadros de 1920x1080, a tela virtual tem 3200x1080)"},
      {"it tells no size", kOneMonitor, ProbeRun{true, "frame=1\r\n"},
       "captura: gdigrab (a Duplicação da Área de Trabalho deu quadros de tamanho desconhecido, a tela virtual tem "
       "1920x1080)"},
      // A display not attached to the desktop, or DXGI unavailable: there is
      // nothing to duplicate.
      {"the monitors cannot be told", std::nullopt, ProbeRun{true, probeOutput(1920, 1080)},
       "captura: gdigrab (nenhum monitor para a Duplicação da Área de Trabalho)"},
      {"no output", ScreenLayout{{0, 0, 1920, 1080}, {}}, ProbeRun{true, probeOutput(1920, 1080)},
       "captura: gdigrab (nenhum monitor para a Duplicação da Área de Trabalho)"},
  };
  for (const Case& c : cases) {
    FakeCaptureSystem system;
    system.monitors = c.layout;
    CaptureChooser chooser(system);
    ChoiceRun run{{}, c.answer};
    const VideoCapture v = chooser.choose(2, run.probe());
    EXPECT_EQ(v.args, gdigrabInput(2)) << c.what;
    EXPECT_EQ(v.logLine, c.log) << c.what;
    EXPECT_EQ(system.remembered, 1) << c.what;
    // For the rest of the logon session, even after the program starts
    // again (a new chooser), gdigrab without a probe.
    const size_t probes = run.probes.size();
    CaptureChooser restarted(system);
    run.answer = ProbeRun{true, probeOutput(1920, 1080)};
    const VideoCapture later = restarted.choose(2, run.probe());
    EXPECT_EQ(later.args, gdigrabInput(2)) << c.what;
    EXPECT_EQ(later.logLine, "captura: gdigrab (a Duplicação da Área de Trabalho falhou antes nesta sessão)")
        << c.what;
    EXPECT_EQ(run.probes.size(), probes) << c.what;
  }
}

TEST(CaptureChoice, BeforeWindows8GdigrabWithoutATryOrAMemory) {
  // Desktop Duplication came with Windows 8: nothing to try on 7.
  FakeCaptureSystem system;
  system.offers = false;
  system.monitors = kOneMonitor;
  CaptureChooser chooser(system);
  ChoiceRun run{{}, ProbeRun{true, probeOutput(1920, 1080)}};
  const VideoCapture v = chooser.choose(2, run.probe());
  EXPECT_EQ(v.args, gdigrabInput(2));
  EXPECT_EQ(v.logLine, "captura: gdigrab (Windows anterior ao 8)");
  EXPECT_TRUE(run.probes.empty());
  EXPECT_EQ(system.remembered, 0);
  // gdigrab is told the virtual screen the system gives.
  system.screen = kTwoMonitors.virtualScreen;
  EXPECT_EQ(chooser.choose(2, run.probe()).args, gdigrabInput(2, kTwoMonitors.virtualScreen));
}

TEST(CaptureChoice, ALayoutThatWorkedIsProbedAgainAfterAFallbackOfAnother) {
  // A proven layout is forgotten when another fails: the session's memory
  // then rules, and a chooser never hands out a duplication it did not see
  // work since.
  FakeCaptureSystem system;
  system.monitors = kOneMonitor;
  CaptureChooser chooser(system);
  ChoiceRun run{{}, ProbeRun{true, probeOutput(1920, 1080)}};
  EXPECT_EQ(chooser.choose(2, run.probe()).args, duplicationInput(2, kOneMonitor));
  system.monitors = kTwoMonitors;
  run.answer = ProbeRun{false, "Failed to DuplicateOutput"};
  EXPECT_EQ(chooser.choose(2, run.probe()).args, gdigrabInput(2));
  system.fellBack = false;  // as after a log-off
  system.monitors = kOneMonitor;
  run.answer = ProbeRun{true, probeOutput(1920, 1080)};
  EXPECT_EQ(chooser.choose(2, run.probe()).args, duplicationInput(2, kOneMonitor));
  EXPECT_EQ(run.probes.size(), 3u);
}

}  // namespace
}  // namespace gt
