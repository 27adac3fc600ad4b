// Benchmark (prints figures, asserts nothing): the daily report of a full
// 8-hour day (a window change every 10 s, a click a second, typing every
// minute, 32 recordings), built without pictures, then the pictures' time
// apart, and a 100 MB activity journal read in bounded memory.
//
//   build/native/tests/bench/bench_report [encoder]
//   wine build/windows/tests/bench/bench_report.exe [encoder]
//
// With an encoder (ffmpeg, or the bundled gravador-tavu-ffmpeg.exe), the 32
// recordings are short real videos made by it and the pictures are timed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "recorder/child_process.h"
#include "base/clock.h"
#include "bench_support.h"
#include "base/files.h"
#include "report/frames.h"
#include "report/page.h"
#include "report/report.h"

namespace {

using gt::joinPath;
using gt::bench::peakMiB;
using gt::bench::stamp;

const std::string kUser = "Bia Bench";
const std::string kDay = "2026-03-03";

// 08:00 to 16:00 as the journals' writers would have written it.
void writeDay(const std::string& folder) {
  std::mt19937 rng(11);
  const int from = 8 * 3600, to = 16 * 3600;
  const char* programs[] = {"chrome", "EXCEL", "WINWORD", "notepad", "explorer", "OUTLOOK",
                            "Teams",  "code",  "AcroRd32", "mspaint", "calc",    "cmd"};
  std::string activity = stamp(from) + "\t(app aberto, versão 1.5.0)\n";
  for (int s = from + 1; s < to; s += 10) {
    if ((s - from) % 300 < 10) activity += stamp(s) + "\t(no ar)\n";
    const char* program = programs[rng() % std::size(programs)];
    activity += fmt::format("{}\t{}\tDocumento {} - {}\n", stamp(s), program, rng() % 400, program);
  }
  activity += stamp(to) + "\t(app fechado)\n";
  std::string input;
  std::uniform_real_distribution<double> place(0, 1);
  for (int s = from; s < to; ++s) {
    input += fmt::format("{}.{}\t{}\t{:.3f}\t{:.3f}\n", stamp(s), rng() % 10, rng() % 8 ? "clique" : "clique direito",
                         place(rng), place(rng));
    if (s % 60 == 0) input += fmt::format("{}.0\tdigitou\taté {}.5\n", stamp(s), stamp(s + 20));
  }
  (void)gt::writeFileAtomic(joinPath(folder, kUser + " " + kDay + " atividade.txt"), activity);
  (void)gt::writeFileAtomic(joinPath(folder, kUser + " " + kDay + " cliques e teclado.txt"), input);
  (void)gt::writeFileAtomic(joinPath(folder, kUser + " " + kDay + " resumo.txt"),
                            "Resumo de 2026-03-03, em minutos\ngravando\t470\npausado\t10\ndesligado\t0\n"
                            "sem uso\t0\nparado por outro motivo\t0\napp fechado ou computador desligado\t480\n"
                            "atualizado às 16:00\n");
  std::printf("journals: activity %.1f KB, clicks and typing %.1f KB\n", activity.size() / 1024.0,
              input.size() / 1024.0);
}

std::string recordingName(int i) {
  const int s = 8 * 3600 + i * 15 * 60;
  return fmt::format("{} {} {:02}-{:02}-00.mkv", kUser, kDay, s / 3600, s / 60 % 60);
}

// 32 recordings of 15 minutes: short real videos when an encoder is given.
bool writeRecordings(const std::string& folder, const std::string& encoder) {
  bool real = !encoder.empty();
  for (int i = 0; i < 32; ++i) {
    const std::string path = joinPath(folder, recordingName(i));
    if (real) {
      gt::Command make{encoder,
                       {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=2",
                        "-t", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path}};
      std::unique_ptr<gt::ChildProcess> child;
      if (gt::systemLauncher().start(gt::hideWindow(make), gt::ProcessIO{}, child) || child->wait() != 0) {
        std::printf("the encoder could not make the recordings: pictures are not timed\n");
        real = false;
      }
    }
    if (!real) (void)gt::writeFileAtomic(path, "not a video");
  }
  return real;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const std::string encoder = argc > 1 ? argv[1] : "";
  const std::string folder = joinPath(argc > 2 ? argv[2] : ".", "bench-relatorio");
  (void)gt::createDirectories(folder);
  writeDay(folder);
  const bool real = writeRecordings(folder, encoder);
  gt::Clock& clock = gt::systemClock();

  // Without pictures: read, draw and write, five times.
  std::vector<double> runs;
  gt::report::Written written;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    written = gt::report::writeReport(folder, kUser, kDay, clock, gt::report::ReportOptions{});
    runs.push_back(seconds(std::chrono::steady_clock::now() - t0));
  }
  std::sort(runs.begin(), runs.end());
  std::printf("8-hour day without pictures: %.3f s (median of 5, fastest %.3f s), page %.0f KB%s\n", runs[2],
              runs[0], static_cast<double>(gt::fileSize(written.path).value_or(0)) / 1024,
              written.error ? (" FAILED: " + written.error.message()).c_str() : "");

  if (real) {
    gt::report::EncoderFrames frames(encoder, gt::systemLauncher(), clock);
    gt::report::ReportOptions options;
    options.frames = &frames;
    const auto t0 = std::chrono::steady_clock::now();
    written = gt::report::writeReport(folder, kUser, kDay, clock, options);
    const double with = seconds(std::chrono::steady_clock::now() - t0);
    std::printf("with 32 thumbnails and the screen picture: %.2f s, of which pictures %.2f s (%.3f s each); "
                "page %.0f KB\n",
                with, with - runs[2], (with - runs[2]) / 33,
                static_cast<double>(gt::fileSize(written.path).value_or(0)) / 1024);
  }

  // A 100 MB activity journal: time and memory stay bounded.
  const double before = peakMiB();
  {
    std::string big;
    big.reserve(1 << 20);
    const std::string path = joinPath(folder, kUser + " 2026-03-04 atividade.txt");
    (void)gt::removeFile(path);
    std::mt19937 rng(7);
    size_t total = 0;
    int s = 0;
    while (total < 100u << 20) {
      big.clear();
      while (big.size() < (1u << 20)) {
        big += fmt::format("{}\tprograma{}\tTítulo {} {}\n", stamp(s / 12 % gt::report::kDaySeconds), rng() % 50,
                           rng(), std::string(rng() % 120, 'x'));
        ++s;
      }
      (void)gt::appendLine(path, big.substr(0, big.size() - 1));
      total += big.size();
    }
    std::printf("100 MB activity journal: %zu lines\n", static_cast<size_t>(s));
  }
  const double afterWrite = peakMiB();
  const auto t0 = std::chrono::steady_clock::now();
  written = gt::report::writeReport(folder, kUser, "2026-03-04", clock, gt::report::ReportOptions{});
  std::printf("its report: %.2f s, page %.0f KB, peak memory %.0f MiB before, %.0f MiB after writing it, "
              "%.0f MiB after the report\n",
              seconds(std::chrono::steady_clock::now() - t0),
              static_cast<double>(gt::fileSize(written.path).value_or(0)) / 1024, before, afterWrite, peakMiB());
  return 0;
}
