#include "recorder/capture.h"

#include <fmt/format.h>

#include <string_view>

#include "base/unicode.h"

namespace gt {

namespace {

// How much of a failed probe's first line goes into the log line.
constexpr size_t kReasonKeep = 300;

// The first line of what the encoder printed that says something: for a
// duplication that cannot start, the filter's own complaint ("Failed to
// create D3D11VA device.", "Failed to DuplicateOutput: ...").
std::string firstLine(std::string_view text) {
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    while (!line.empty() && isAsciiSpace(line.back())) line.remove_suffix(1);
    while (!line.empty() && isAsciiSpace(line.front())) line.remove_prefix(1);
    if (!line.empty()) return std::string(line.substr(0, kReasonKeep));
    from = end + 1;
  }
  return "sem mensagem";
}

std::string sizeText(const CaptureRect& r) { return fmt::format("{}x{}", r.width, r.height); }

}  // namespace

std::vector<std::string> gdigrabInput(int64_t framesPerSecond, const std::optional<CaptureRect>& area) {
  // The grabber's stream is known from its header: without probing, the
  // first frame is not held back for a second or more (at 2 frames per
  // second), which a new run after a change of the screens would wait for.
  std::vector<std::string> args = {"-f", "gdigrab", "-framerate", std::to_string(framesPerSecond), "-draw_mouse", "1",
                                   "-probesize", "32", "-analyzeduration", "0"};
  if (area && area->width > 0 && area->height > 0) {
    args.insert(args.end(), {"-offset_x", std::to_string(area->left), "-offset_y", std::to_string(area->top),
                             "-video_size", sizeText(*area)});
  }
  args.insert(args.end(), {"-i", "desktop"});
  return args;
}

std::vector<std::string> duplicationInput(int64_t framesPerSecond, const ScreenLayout& layout) {
  // ddagrab gives frames in the graphics card's memory: hwdownload brings
  // them to the processor's, as BGRA. With dup_frames (its default) it
  // repeats the last frame while the screen is still, so the rate is steady
  // as gdigrab's is.
  auto grab = [framesPerSecond](size_t output) {
    return fmt::format("ddagrab=output_idx={}:framerate={}:draw_mouse=1,hwdownload,format=bgra", output,
                       framesPerSecond);
  };
  std::string graph;
  if (layout.outputs.size() == 1) {
    graph = grab(0);
  } else {
    std::string places;
    for (size_t i = 0; i < layout.outputs.size(); ++i) {
      const CaptureRect& o = layout.outputs[i];
      graph += grab(i) + fmt::format("[m{}];", i);
      places += fmt::format("{}{}_{}", i == 0 ? "" : "|", o.left - layout.virtualScreen.left,
                            o.top - layout.virtualScreen.top);
    }
    for (size_t i = 0; i < layout.outputs.size(); ++i) graph += fmt::format("[m{}]", i);
    graph += fmt::format("xstack=inputs={}:layout={}:fill=black", layout.outputs.size(), places);
  }
  return {"-f", "lavfi", "-i", graph};
}

std::optional<CaptureRect> probedFrameSize(const std::string& output) {
  const std::string_view all(output);
  const size_t input = all.find("Input #0");
  if (input == std::string_view::npos) return std::nullopt;
  const size_t stream = all.find("Stream #0:0", input);
  if (stream == std::string_view::npos) return std::nullopt;
  size_t end = all.find('\n', stream);
  if (end == std::string_view::npos) end = all.size();
  const std::string_view line = all.substr(stream, end - stream);
  const size_t video = line.find("Video: ");
  if (video == std::string_view::npos) return std::nullopt;
  // The fields after "Video: " are separated by ", ": the first that is
  // digits, an x and digits is the size.
  for (size_t from = video + 7; from < line.size();) {
    size_t next = line.find(", ", from);
    if (next == std::string_view::npos) next = line.size();
    std::string_view field = line.substr(from, next - from);
    if (const size_t space = field.find(' '); space != std::string_view::npos) field = field.substr(0, space);
    const size_t x = field.find('x');
    if (x != std::string_view::npos && x > 0 && x + 1 < field.size()) {
      int64_t w = 0, h = 0;
      bool digits = true;
      for (size_t i = 0; i < field.size() && digits; ++i) {
        if (i == x) continue;
        const char c = field[i];
        digits = c >= '0' && c <= '9' && (i < x ? w : h) < (int64_t{1} << 40);
        if (digits) (i < x ? w : h) = (i < x ? w : h) * 10 + (c - '0');
      }
      if (digits) return CaptureRect{0, 0, w, h};
    }
    from = next + 2;
  }
  return std::nullopt;
}

std::vector<std::string> probeArgs(const std::vector<std::string>& inputArgs) {
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "info", "-nostdin"};
  args.insert(args.end(), inputArgs.begin(), inputArgs.end());
  args.insert(args.end(), {"-frames:v", "1", "-f", "null", "-"});
  return args;
}

VideoCapture CaptureChooser::fallBack(int64_t framesPerSecond, const std::string& why) {
  return VideoCapture{gdigrabInput(framesPerSecond, system_.virtualScreen()), "captura: gdigrab (" + why + ")"};
}

VideoCapture CaptureChooser::choose(int64_t framesPerSecond, const CaptureProbe& probe) {
  if (!system_.offersDuplication()) return fallBack(framesPerSecond, "Windows anterior ao 8");
  if (system_.fellBackThisSession()) {
    return fallBack(framesPerSecond, "a Duplicação da Área de Trabalho falhou antes nesta sessão");
  }
  const std::optional<ScreenLayout> layout = system_.layout();
  // Every other way to fail below is remembered: the same session would
  // fail the same way on the next try.
  auto failed = [&](const std::string& why) {
    system_.rememberFallback();
    proven_.reset();
    return fallBack(framesPerSecond, why);
  };
  if (!layout || layout->outputs.empty()) {
    return failed("nenhum monitor para a Duplicação da Área de Trabalho");
  }
  const std::vector<std::string> args = duplicationInput(framesPerSecond, *layout);
  const std::string used = fmt::format("captura: Duplicação da Área de Trabalho ({} {}, {})", layout->outputs.size(),
                                       layout->outputs.size() == 1 ? "monitor" : "monitores",
                                       sizeText(layout->virtualScreen));
  if (proven_ == layout) return VideoCapture{args, used};

  const ProbeRun run = probe(args);
  if (!run.succeeded) return failed("a Duplicação da Área de Trabalho não iniciou: " + firstLine(run.output));
  // A frame of another size: a monitor that this duplication does not reach
  // (on another graphics adapter), or one it sees otherwise than the
  // program does. gdigrab records the whole virtual screen.
  const std::optional<CaptureRect> size = probedFrameSize(run.output);
  if (!size || size->width != layout->virtualScreen.width || size->height != layout->virtualScreen.height) {
    return failed(fmt::format("a Duplicação da Área de Trabalho deu quadros de {}, a tela virtual tem {}",
                              size ? sizeText(*size) : std::string("tamanho desconhecido"),
                              sizeText(layout->virtualScreen)));
  }
  proven_ = layout;
  return VideoCapture{args, used};
}

}  // namespace gt
