// Benchmark (prints figures, asserts nothing): the search across a year of
// journals, 250 working days of 8 hours (a window change every 20 s or so,
// a heartbeat every 5 minutes, 16 recordings a day, and the text read on
// the screen: a frame read every 10 to 20 s, 3 new lines of it each), and the
// export of the same year.
//
//   build/native/tests/bench/bench_search [folder]
//   wine build/windows/tests/bench/bench_search.exe [folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/clock.h"
#include "bench_support.h"
#include "base/days.h"
#include "base/files.h"
#include "journals/activity.h"
#include "report/archive.h"
#include "report/export.h"
#include "report/search.h"
#include "text/text_journal.h"

namespace {

using gt::joinPath;
using gt::bench::peakMiB;
using gt::bench::stamp;

const std::string kUser = "Bia Bench";
constexpr int kDays = 250;

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The working days from Monday 2025-01-06, weekends left out; returns the
// bytes of journals written.
uint64_t writeYear(const std::string& folder, std::vector<std::string>& days, uint64_t& textBytes) {
  std::mt19937 rng(5);
  const char* programs[] = {"chrome", "EXCEL", "WINWORD", "notepad", "Teams", "explorer", "OUTLOOK", "Code"};
  uint64_t bytes = 0;
  std::string day = "2025-01-06";
  for (int n = 0; static_cast<int>(days.size()) < kDays; ++n, day = gt::addDays(day, 1)) {
    if (n % 7 >= 5) continue;
    days.push_back(day);
    std::string journal = "08:00:00\t(app aberto, versão 1.5.0)\n";
    int beat = 8 * 3600 + 300;
    for (int s = 8 * 3600 + 2; s < 16 * 3600;) {
      while (beat < s) {
        journal += stamp(beat) + "\t(no ar)\n";
        beat += 300;
      }
      const unsigned p = rng() % 8;
      const unsigned topic = rng() % 400;
      journal += fmt::format("{}\t{}\t{} {} - relatório de clientes e orçamento {}\n", stamp(s), programs[p],
                             topic == 7 ? "Contrato Açaí 4711" : "Documento", topic, rng() % 100);
      s += 5 + static_cast<int>(rng() % 30);
    }
    journal += "16:00:00\t(app fechado)\n";
    bytes += journal.size();
    // The text on the screen: words of office work, a rare one to find.
    const char* words[] = {"cliente", "pedido", "valor", "total", "nota", "fiscal", "entrega", "prazo",
                           "reunião", "relatório", "orçamento", "fornecedor", "pagamento", "saldo", "conta",
                           "Padaria", "Central", "março", "aprovado", "pendente", "R$", "1.234,56", "nº", "2025"};
    std::string screen;
    for (int s = 8 * 3600; s < 16 * 3600; s += 10 + static_cast<int>(rng() % 11)) {
      const int r = (s - 8 * 3600) / 1800;
      const std::string recording =
          fmt::format("{} {} {:02}-{:02}-00.mkv", kUser, day, (8 * 3600 + r * 1800) / 3600, (r * 30) % 60);
      for (int line = 0; line < 3; ++line) {
        std::string text;
        const int count = 4 + static_cast<int>(rng() % 8);
        for (int w = 0; w < count; ++w) {
          if (w > 0) text += ' ';
          text += rng() % 20000 == 0 ? "Contrato Açaí 4711" : words[rng() % std::size(words)];
        }
        screen += gt::text::textLine({s, recording, s - (8 * 3600 + r * 1800), text}) + "\n";
      }
    }
    bytes += screen.size();
    textBytes += screen.size();
    (void)gt::writeFileAtomic(gt::text::textJournalPath(folder, kUser, day), screen);
    (void)gt::writeFileAtomic(gt::journalPath(folder, kUser, day, "atividade.txt"), journal);
    for (int r = 0; r < 16; ++r) {
      const int start = 8 * 3600 + r * 1800;
      (void)gt::writeFileAtomic(
          joinPath(folder, fmt::format("{} {} {:02}-{:02}-00.mkv", kUser, day, start / 3600, start / 60 % 60)),
          "mkv");
    }
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = joinPath(argc > 1 ? argv[1] : ".", "bench-procura");
  (void)gt::createDirectories(folder);
  std::vector<std::string> days;
  const auto w0 = std::chrono::steady_clock::now();
  uint64_t textBytes = 0;
  const uint64_t bytes = writeYear(folder, days, textBytes);
  std::printf("a year of journals: %d days of 8 hours, %.1f MB (%.1f MB of them text read on the screen), "
              "written in %.1f s\n",
              kDays, static_cast<double>(bytes) / (1 << 20), static_cast<double>(textBytes) / (1 << 20),
              seconds(std::chrono::steady_clock::now() - w0));
  const gt::Time now = gt::systemClock().now();
  // The search's index, as the program keeps it in its data folder: made by
  // the first search, read by the next ones.
  const std::string index = joinPath(argc > 1 ? argv[1] : ".", "bench-procura-indice");
  for (const auto& f : gt::listFiles(index, [](const std::string&) { return true; })) (void)gt::removeFile(f.path);
  const double before = peakMiB();
  std::vector<double> runs;
  gt::report::SearchResults results;
  auto t0 = std::chrono::steady_clock::now();
  results = gt::report::searchFolder(folder, kUser, "contrato acai", now, gt::report::kMaxHits, index);
  const double making = seconds(std::chrono::steady_clock::now() - t0);
  uint64_t indexBytes = 0;
  for (const auto& f : gt::listFiles(index, [](const std::string&) { return true; })) {
    indexBytes += static_cast<uint64_t>(f.size);
  }
  std::printf("the first search, which makes the index: %.3f s, index of %.1f MB; peak memory %.1f MiB\n", making,
              static_cast<double>(indexBytes) / (1 << 20), peakMiB());
  for (int i = 0; i < 3; ++i) {
    t0 = std::chrono::steady_clock::now();
    results = gt::report::searchFolder(folder, kUser, "contrato acai", now, gt::report::kMaxHits, index);
    runs.push_back(seconds(std::chrono::steady_clock::now() - t0));
  }
  std::sort(runs.begin(), runs.end());
  size_t onScreen = 0;
  for (const auto& h : results.hits) onScreen += h.onScreen ? 1 : 0;
  std::printf("search of \"contrato acai\" in titles and text, from the index: %.3f s (median of 3, fastest %.3f s), %zu hits "
              "shown (%zu of them on the screen) and %llu more in %llu days; peak memory %.1f MiB before, %.1f MiB "
              "after\n",
              runs[1], runs[0], results.hits.size(), onScreen, static_cast<unsigned long long>(results.more),
              static_cast<unsigned long long>(results.days), before, peakMiB());
  // A word on every screen: the text's scan stops filling at the bound but
  // still reads every line to count the rest.
  runs.clear();
  for (int i = 0; i < 3; ++i) {
    t0 = std::chrono::steady_clock::now();
    results = gt::report::searchFolder(folder, kUser, "orcamento", now, gt::report::kMaxHits, index);
    runs.push_back(seconds(std::chrono::steady_clock::now() - t0));
  }
  std::sort(runs.begin(), runs.end());
  std::printf("search of \"orcamento\" (on most screens): %.3f s (median of 3), %zu shown and %llu more; peak "
              "memory %.1f MiB\n",
              runs[1], results.hits.size(), static_cast<unsigned long long>(results.more), peakMiB());
  // Without the index, every day made again from its journals.
  t0 = std::chrono::steady_clock::now();
  results = gt::report::searchFolder(folder, kUser, "contrato acai", now);
  std::printf("the same search without the index: %.3f s\n", seconds(std::chrono::steady_clock::now() - t0));
  // Its parts: the listings of the folder, and reading the days back alone.
  t0 = std::chrono::steady_clock::now();
  const auto listed = gt::report::daysOfUser(folder, kUser);
  const double listing = seconds(std::chrono::steady_clock::now() - t0);
  t0 = std::chrono::steady_clock::now();
  const auto recordings = gt::report::recordingsByDay(folder, kUser, now);
  const double recordingsListing = seconds(std::chrono::steady_clock::now() - t0);
  t0 = std::chrono::steady_clock::now();
  for (const auto& d : listed) {
    gt::report::DayJournals journals;
    gt::report::readActivity(folder, kUser, d.day, gt::report::kDaySeconds, journals);
  }
  const double reading = seconds(std::chrono::steady_clock::now() - t0);
  std::printf("of which: the days listed %.3f s, the %zu days of recordings listed %.3f s, the journals read back "
              "%.3f s\n",
              listing, recordings.size(), recordingsListing, reading);

  const auto e0 = std::chrono::steady_clock::now();
  const gt::report::Written w = gt::report::writeExport(folder, kUser, days.front(), days.back(), now);
  std::printf("export of the year: %.3f s, %.1f MB%s\n", seconds(std::chrono::steady_clock::now() - e0),
              static_cast<double>(gt::fileSize(w.path).value_or(0)) / (1 << 20),
              w.error ? (" FAILED: " + w.error.message()).c_str() : "");
  return 0;
}
