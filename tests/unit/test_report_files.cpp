// The daily report from the files of a recordings folder: the recordings and
// their pictures, the atomic write, the command line, and when the running
// program makes its reports.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <fmt/format.h>

#include "fakes.h"
#include "base/files.h"
#include "base/log.h"
#include "report/command.h"
#include "report/daily.h"
#include "report/frames.h"
#include "report/report.h"
#include "base/task.h"

namespace gt::report {
namespace {

using test::at;
using test::FakeClock;
using test::FakePlatform;
using test::LogCapture;
using test::readAll;
using test::TempDir;
using test::writeAll;

// A small valid JPEG header: SOI, then a SOF0 of 320 x 180.
std::string fakeJpeg(int width = 320, int height = 180) {
  std::string j = "\xFF\xD8\xFF\xC0";
  j += std::string("\x00\x11\x08", 3);
  j += static_cast<char>(height >> 8);
  j += static_cast<char>(height & 255);
  j += static_cast<char>(width >> 8);
  j += static_cast<char>(width & 255);
  j += std::string(12, '\x01');
  return j + "\xFF\xD9";
}

// Pictures of recordings whose names say "ilegível" fail; each one takes
// `cost` on the clock.
class FakeFrames final : public FrameGrabber {
 public:
  explicit FakeFrames(FakeClock* clock = nullptr, Duration cost = {}) : clock_(clock), cost_(cost) {}
  std::vector<FrameResult> firstFrames(const std::vector<FrameRequest>& requests, const FrameStop&) override {
    std::vector<FrameResult> results;
    for (const FrameRequest& r : requests) {
      ++calls;
      if (clock_ != nullptr) clock_->advance(cost_);
      if (r.recording.find("ilegível") != std::string::npos) {
        results.push_back(FrameResult{"", Error("exit status 1")});
      } else {
        results.push_back(FrameResult{fakeJpeg(r.width, r.width * 9 / 16), {}});
      }
    }
    return results;
  }
  std::atomic<int> calls{0};

 private:
  FakeClock* clock_;
  Duration cost_;
};

class ReportFiles : public ::testing::Test {
 protected:
  void SetUp() override { test::useFixedZone(); }
  // The command line opens the log in the temporary folder.
  void TearDown() override { closeLog(); }
  std::string file(const std::string& name) { return dir.file(name); }
  void recording(const std::string& name, const Time& modified) { test::writeRecording(file(name), modified); }

  TempDir dir;
  LogCapture log;
  FakeClock clock{at(2026, 3, 3, 18, 0)};
};

TEST_F(ReportFiles, RecordingsOfTheDayWithTheirEnds) {
  recording("Zé 2026-03-03 09-00-00.mkv", at(2026, 3, 3, 9, 15));
  recording("Zé 2026-03-03 23-50-00.mkv", at(2026, 3, 4, 0, 5));    // went on past midnight
  recording("Zé 2026-03-03 10-00-00.mkv", at(2026, 3, 3, 9, 0));    // a time before its start
  recording("Zé 2026-03-02 09-00-00.mkv", at(2026, 3, 2, 9, 15));   // another day
  recording("Ana 2026-03-03 09-00-00.mkv", at(2026, 3, 3, 9, 15));  // another user
  recording("Zé 2026-03-03 25-00-00.mkv", at(2026, 3, 3, 9, 15));
  recording("Zé 2026-03-03 09-00-00 cópia.mkv", at(2026, 3, 3, 9, 15));
  const std::vector<Recording> found = dayRecordings(dir.path(), "Zé", "2026-03-03", kDaySeconds);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, "Zé 2026-03-03 09-00-00.mkv");
  EXPECT_EQ(found[0].start, 9 * 3600);
  EXPECT_EQ(found[0].end, 9 * 3600 + 900);
  EXPECT_EQ(found[0].size, 3);
  EXPECT_EQ(found[1].end, found[1].start);
  EXPECT_EQ(found[2].end, kDaySeconds);
  // Made at 23:55: nothing past it.
  EXPECT_EQ(dayRecordings(dir.path(), "Zé", "2026-03-03", 23 * 3600 + 55 * 60)[2].end, 23 * 3600 + 55 * 60);
  EXPECT_EQ(usersOfDay(dir.path(), "2026-03-03"), (std::vector<std::string>{"Ana", "Zé"}));
}

TEST_F(ReportFiles, TheUsersOfADayByTheirJournalsAndRecordings) {
  writeAll(file("Ana Maria 2026-03-03 atividade.txt"), "");
  writeAll(file("Bia 2026-03-03 cliques e teclado.txt"), "");
  writeAll(file("Caio 2026-03-03 resumo.txt"), "");
  writeAll(file("Davi 2026-03-03 08-00-00.mkv"), "");
  writeAll(file("Eva 2026-03-02 atividade.txt"), "");
  writeAll(file("Fábio 2026-03-03 relatório.html"), "");
  writeAll(file("2026-03-03 atividade.txt"), "");
  EXPECT_EQ(usersOfDay(dir.path(), "2026-03-03"), (std::vector<std::string>{"Ana Maria", "Bia", "Caio", "Davi"}));
  EXPECT_TRUE(usersOfDay(joinPath(dir.path(), "não existe"), "2026-03-03").empty());
}

TEST_F(ReportFiles, WritesThePageWithPicturesAndPlaceholders) {
  writeAll(file("Zé 2026-03-03 atividade.txt"), "09:00:00\tnotepad\tA\n09:04:00\t(app fechado)\n");
  writeAll(file("Zé 2026-03-03 cliques e teclado.txt"), "09:01:00.0\tclique\t0.500\t0.500\n");
  recording("Zé 2026-03-03 09-00-00.mkv", at(2026, 3, 3, 9, 4));
  recording("Zé 2026-03-03 ilegível 0.mkv", at(2026, 3, 3, 9, 4));  // not a recording name: not listed
  recording("Zé 2026-03-03 09-02-00.mkv", at(2026, 3, 3, 9, 4));
  FakeFrames frames;
  ReportOptions options;
  options.frames = &frames;
  const Written w = writeReport(dir.path(), "Zé", "2026-03-03", clock, options);
  ASSERT_FALSE(w.error) << w.error.message();
  EXPECT_EQ(w.path, file("Zé 2026-03-03 relatório.html"));
  const std::string page = readAll(w.path);
  // Two thumbnails and, for the clicks, the last recording at 960 px.
  EXPECT_EQ(frames.calls, 3);
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n') > 10, true);
  size_t images = 0;
  for (size_t at = page.find("<img src=\"data:image/jpeg;base64,"); at != std::string::npos;
       at = page.find("<img src=\"data:image/jpeg;base64,", at + 1)) {
    ++images;
  }
  EXPECT_EQ(images, 2u);
  EXPECT_NE(page.find("<image href=\"data:image/jpeg;base64,"), std::string::npos);
  EXPECT_NE(page.find("href=\"Z%C3%A9%202026-03-03%2009-02-00.mkv\""), std::string::npos);
  EXPECT_FALSE(fileExists(w.path + ".novo"));
}

TEST_F(ReportFiles, AnUnreadableRecordingGetsAPlaceholderAndALogLine) {
  recording("Zé 2026-03-03 09-00-00.mkv", at(2026, 3, 3, 9, 4));
  // Begun seconds before the report: no frame in it yet.
  recording("Zé 2026-03-03 17-59-40.mkv", at(2026, 3, 3, 17, 59, 50));
  class Failing final : public FrameGrabber {
   public:
    std::vector<FrameResult> firstFrames(const std::vector<FrameRequest>& requests, const FrameStop&) override {
      return std::vector<FrameResult>(requests.size(), FrameResult{"", Error("exit status 1")});
    }
  } frames;
  ReportOptions options;
  options.frames = &frames;
  const Written w = writeReport(dir.path(), "Zé", "2026-03-03", clock, options);
  ASSERT_FALSE(w.error);
  const std::string page = readAll(w.path);
  EXPECT_NE(page.find("Não foi possível ler esta gravação"), std::string::npos);
  EXPECT_NE(page.find("Gravação em andamento, ainda sem imagem"), std::string::npos);
  EXPECT_EQ(page.find("Não foi possível ler esta gravação"), page.rfind("Não foi possível ler esta gravação"));
  EXPECT_TRUE(
      log.contains("o relatório não fez a miniatura de " + file("Zé 2026-03-03 09-00-00.mkv") + ": exit status 1"));
}

TEST_F(ReportFiles, PicturesStopWhenTheirTimeIsUpAndComeFromTheCacheLater) {
  for (const char* name : {"Zé 2026-03-03 09-00-00.mkv", "Zé 2026-03-03 09-15-00.mkv", "Zé 2026-03-03 09-30-00.mkv",
                           "Zé 2026-03-03 09-45-00.mkv"}) {
    recording(name, at(2026, 3, 3, 10, 0));
  }
  FakeFrames frames(&clock, std::chrono::seconds(2));
  PictureCache cache;
  ReportOptions options;
  options.frames = &frames;
  options.cache = &cache;
  options.pictureBudget = std::chrono::seconds(3);
  // Two pictures fit in 3 s (the second starts at 2 s); the rest wait.
  std::string page = readAll(writeReport(dir.path(), "Zé", "2026-03-03", clock, options).path);
  EXPECT_EQ(frames.calls, 2);
  size_t notMade = 0;
  for (size_t at = page.find("Miniatura não feita"); at != std::string::npos;
       at = page.find("Miniatura não feita", at + 1)) {
    ++notMade;
  }
  EXPECT_EQ(notMade, 2u);
  // Without a budget, only the two missing ones are made.
  options.pictureBudget = Duration::max();
  page = readAll(writeReport(dir.path(), "Zé", "2026-03-03", clock, options).path);
  EXPECT_EQ(frames.calls, 4);
  EXPECT_EQ(page.find("Miniatura não feita"), std::string::npos);
  // In a hurry: from the cache only.
  Hurry hurry;
  hurry.set();
  options.hurry = &hurry;
  writeAll(file("Zé 2026-03-03 10-00-00.mkv"), "mkv");
  page = readAll(writeReport(dir.path(), "Zé", "2026-03-03", clock, options).path);
  EXPECT_EQ(frames.calls, 4);
  EXPECT_EQ(page.find("Miniatura não feita"), page.rfind("Miniatura não feita"));
}

// Large pictures are bounded by their bytes, not only by their number: the
// oldest go first, and one larger than the whole bound is not kept.
TEST(PictureCacheBounds, BytesAndNumber) {
  PictureCache cache;
  const std::string large(PictureCache::kMaxBytes / 4, 'j');
  for (int k = 0; k < 10; ++k) cache.keep("grande " + std::to_string(k), large);
  std::string jpeg;
  size_t kept = 0;
  for (int k = 0; k < 10; ++k) kept += cache.find("grande " + std::to_string(k), jpeg) ? 1 : 0;
  EXPECT_EQ(kept, 4u);
  EXPECT_FALSE(cache.find("grande 5", jpeg));
  EXPECT_TRUE(cache.find("grande 9", jpeg));
  cache.keep("enorme", std::string(PictureCache::kMaxBytes + 1, 'j'));
  EXPECT_FALSE(cache.find("enorme", jpeg));
  EXPECT_TRUE(cache.find("grande 9", jpeg));
  // Small ones by their number.
  for (size_t k = 0; k <= PictureCache::kMaxEntries; ++k) cache.keep("pequena " + std::to_string(k), "j");
  EXPECT_FALSE(cache.find("pequena 0", jpeg));
  EXPECT_TRUE(cache.find("pequena " + std::to_string(PictureCache::kMaxEntries), jpeg));
}

TEST_F(ReportFiles, AnEarlierReportIsReplacedWholeAndAFailureIsReturned) {
  writeAll(file("Zé 2026-03-03 relatório.html"), "antigo");
  writeAll(file("Zé 2026-03-03 atividade.txt"), "09:00:00\tnotepad\tA\n09:04:00\t(app fechado)\n");
  const Written w = writeReport(dir.path(), "Zé", "2026-03-03", clock, ReportOptions{});
  ASSERT_FALSE(w.error);
  EXPECT_EQ(readAll(w.path).rfind("<!DOCTYPE html>", 0), 0u);
  const Written missing = writeReport(joinPath(dir.path(), "não existe"), "Zé", "2026-03-03", clock, ReportOptions{});
  EXPECT_TRUE(missing.error);
}

TEST(ReportCommand, Arguments) {
  struct Case {
    std::vector<std::string> args;
    std::string day, folder;
    bool error;
  } cases[] = {
      {{}, "", "", false},
      {{"2026-03-03"}, "2026-03-03", "", false},
      {{"2024-02-29", "C:\\Gravações"}, "2024-02-29", "C:\\Gravações", false},
      {{"D:\\Revisão"}, "", "D:\\Revisão", false},
      {{"2026-02-30"}, "", "", true},
      {{"2026-13-01", "x"}, "", "", true},
      {{"2026-03-03", "a", "b"}, "", "", true},
      {{"2026-03-03", ""}, "", "", true},
  };
  for (const Case& c : cases) {
    const ReportRequest r = parseReportArguments(c.args);
    EXPECT_EQ(!r.error.empty(), c.error) << testing::PrintToString(c.args);
    if (c.error) continue;
    EXPECT_EQ(r.day, c.day);
    EXPECT_EQ(r.folder, c.folder);
  }
}

TEST_F(ReportFiles, TheCommandLineWritesEveryUsersReportOfTheDay) {
  test::setEnv("LOCALAPPDATA", joinPath(dir.path(), "dados"));
  writeAll(file("Ana 2026-03-02 atividade.txt"), "09:00:00\tnotepad\tA\n");
  writeAll(file("Bia 2026-03-02 resumo.txt"), "Resumo de 2026-03-02, em minutos\ngravando\t3\n");
  EXPECT_EQ(runReportCommand({"2026-03-02", dir.path()}, clock, nullptr), 0);
  EXPECT_TRUE(fileExists(file("Ana 2026-03-02 relatório.html")));
  EXPECT_TRUE(fileExists(file("Bia 2026-03-02 relatório.html")));
  EXPECT_TRUE(log.contains("relatório escrito: " + file("Ana 2026-03-02 relatório.html")));
  // Nothing of the program's own state is made.
  EXPECT_FALSE(fileExists(joinPath(dir.path(), "dados")));

  EXPECT_EQ(runReportCommand({"2026-03-02", joinPath(dir.path(), "sumiu")}, clock, nullptr), 1);
  EXPECT_TRUE(log.contains("--relatorio: a pasta " + joinPath(dir.path(), "sumiu") + " não existe"));
  EXPECT_EQ(runReportCommand({"2026-02-31"}, clock, nullptr), 1);
  EXPECT_TRUE(log.contains("--relatorio: dia inexistente: \"2026-02-31\"; use --relatorio [AAAA-MM-DD] [pasta]"));
}

TEST_F(ReportFiles, TheCommandLineUsesTheConfiguredFolderAndToday) {
  const std::string data = joinPath(joinPath(dir.path(), "dados"), "GravadorTavu");
  ASSERT_FALSE(createDirectories(data));
  test::setEnv("LOCALAPPDATA", joinPath(dir.path(), "dados"));
  test::setEnv("USERNAME", "Zé");
  const std::string folder = joinPath(dir.path(), "Minhas gravações");
  ASSERT_FALSE(createDirectories(folder));
  std::string json = "{\"pasta\": \"" + folder + "\"}";
  for (size_t i = json.find('\\'); i != std::string::npos; i = json.find('\\', i + 2)) json.insert(i, "\\");
  writeAll(joinPath(data, "config.json"), json);
  EXPECT_EQ(runReportCommand({}, clock, nullptr), 0);
  // No journal yet: the current user's page.
  EXPECT_TRUE(fileExists(joinPath(folder, "Zé 2026-03-03 relatório.html")));
  EXPECT_EQ(readAll(joinPath(data, "config.json")), json);
  EXPECT_FALSE(fileExists(joinPath(data, "estado.json")));
}

class DailyReportsTest : public ReportFiles {
 protected:
  void SetUp() override {
    ReportFiles::SetUp();
    writeAll(file("Zé 2026-03-03 atividade.txt"), "09:00:00\tnotepad\tA\n09:04:00\t(app fechado)\n");
  }
  FakePlatform platform;
  FakeFrames frames;
};

TEST_F(DailyReportsTest, TheTrayItemMakesTodaysReportAndOpensIt) {
  DailyReports reports(platform, clock, dir.path(), "Zé", &frames);
  reports.showToday();
  reports.waitShown();
  EXPECT_EQ(platform.browsed(), std::vector<std::string>{file("Zé 2026-03-03 relatório.html")});
  EXPECT_TRUE(fileExists(file("Zé 2026-03-03 relatório.html")));
  EXPECT_TRUE(log.contains("fazendo o relatório de hoje"));
  EXPECT_TRUE(log.contains("abriu o relatório no navegador: " + file("Zé 2026-03-03 relatório.html")));
  EXPECT_TRUE(platform.boxes.empty());
}

// The settings window may move the recordings folder: each report is made
// from the folder of that moment.
TEST_F(DailyReportsTest, EachReportIsMadeInTheFolderOfItsMoment) {
  std::mutex mu;
  std::string folder = dir.file("outra");
  ASSERT_FALSE(createDirectories(folder));
  writeAll(joinPath(folder, "Zé 2026-03-03 atividade.txt"), "09:10:00\tnotepad\tB\n");
  DailyReports reports(
      platform, clock,
      [&] {
        std::lock_guard<std::mutex> lock(mu);
        return folder;
      },
      "Zé", &frames);
  reports.showToday();
  reports.waitShown();
  EXPECT_TRUE(fileExists(joinPath(dir.file("outra"), "Zé 2026-03-03 relatório.html")));
  EXPECT_FALSE(fileExists(file("Zé 2026-03-03 relatório.html")));
  {
    std::lock_guard<std::mutex> lock(mu);
    folder = dir.path();
  }
  reports.writeTodayAtClose();
  EXPECT_TRUE(fileExists(file("Zé 2026-03-03 relatório.html")));
}

TEST_F(DailyReportsTest, FailuresAreLoggedAndShown) {
  {
    DailyReports reports(platform, clock, dir.path(), "Zé", &frames);
    platform.browserFails = Error("sem navegador");
    reports.showToday();
    reports.waitShown();
    EXPECT_TRUE(log.contains("não abriu o relatório no navegador: sem navegador"));
    ASSERT_EQ(platform.waitBoxes(1), 1u);
    EXPECT_EQ(platform.boxes[0].first, "O relatório de hoje foi feito, mas não abriu no navegador.\n\nEle está em:\n" +
                                           file("Zé 2026-03-03 relatório.html"));
    EXPECT_EQ(platform.boxes[0].second, kButtonsOk);
  }
  DailyReports unwritable(platform, clock, joinPath(dir.path(), "não existe"), "Zé", &frames);
  unwritable.showToday();
  unwritable.waitShown();
  ASSERT_EQ(platform.waitBoxes(2), 2u);
  EXPECT_EQ(platform.boxes[1].first.rfind("Não foi possível fazer o relatório de hoje.\n\n", 0), 0u);
  EXPECT_TRUE(log.contains("não escreveu o relatório " +
                           joinPath(joinPath(dir.path(), "não existe"), "Zé 2026-03-03 relatório.html") + ": " +
                           platform.boxes[1].first.substr(std::string("Não foi possível fazer o relatório de "
                                                                      "hoje.\n\n")
                                                              .size())));
}

TEST_F(DailyReportsTest, ThePreviousDaysReportOnceOnTheFirstPassAfterMidnight) {
  clock.set(at(2026, 3, 3, 23, 59, 30));
  DailyReports reports(platform, clock, dir.path(), "Zé", &frames);
  reports.pass();
  EXPECT_FALSE(fileExists(file("Zé 2026-03-03 relatório.html")));
  clock.set(at(2026, 3, 4, 0, 0, 30));
  reports.pass();
  reports.waitWritten();
  EXPECT_TRUE(fileExists(file("Zé 2026-03-03 relatório.html")));
  // A day gone by: drawn to its end.
  EXPECT_EQ(readAll(file("Zé 2026-03-03 relatório.html")).find("Mostra o dia até"), std::string::npos);
  ASSERT_FALSE(removeFile(file("Zé 2026-03-03 relatório.html")));
  clock.set(at(2026, 3, 4, 0, 1, 30));
  reports.pass();
  reports.waitWritten();
  EXPECT_FALSE(fileExists(file("Zé 2026-03-03 relatório.html")));
  EXPECT_FALSE(fileExists(file("Zé 2026-03-04 relatório.html")));
}

// An erase reaching into the day before: the index is made again without what
// was erased, and the day's report written after it does not bring back the
// summary kept of that day from before.
TEST_F(DailyReportsTest, AfterAnEraseTheIndexNamesNoErasedProgram) {
  writeAll(file("Zé 2026-03-02 atividade.txt"), "09:00:00\tnotepad\tA\n23:50:00\tsegredo\tB\n");
  clock.set(at(2026, 3, 2, 23, 59, 30));
  DailyReports reports(platform, clock, dir.path(), "Zé", &frames);
  clock.set(at(2026, 3, 3, 0, 0, 30));
  reports.pass();  // the day before's report, and the index with it
  reports.waitWritten();
  clock.set(at(2026, 3, 3, 18, 0));
  ASSERT_NE(readAll(file("Zé relatórios.html")).find("segredo"), std::string::npos);
  // The journals' erase rewrote the day before without the program.
  writeAll(file("Zé 2026-03-02 atividade.txt"), "09:00:00\tnotepad\tA\n23:50:00\t(apagado pela pessoa)\n");
  EXPECT_TRUE(reports.remakeIfWritten("2026-03-02"));
  EXPECT_EQ(readAll(file("Zé relatórios.html")).find("segredo"), std::string::npos);
  EXPECT_EQ(readAll(file("Zé 2026-03-02 relatório.html")).find("segredo"), std::string::npos);
}

TEST_F(DailyReportsTest, TheReportAtCloseTakesOnlyAShortTimeForPictures) {
  for (int m = 0; m < 6; ++m) recording(fmt::format("Zé 2026-03-03 09-{:02}-00.mkv", m * 5), at(2026, 3, 3, 10, 0));
  FakeFrames slow(&clock, std::chrono::seconds(1));
  DailyReports reports(platform, clock, dir.path(), "Zé", &slow);
  reports.writeTodayAtClose();
  // Pictures while 3 s last: the fourth starts at 3 s and is not made.
  EXPECT_EQ(slow.calls, 3);
  EXPECT_TRUE(log.contains("relatório escrito: " + file("Zé 2026-03-03 relatório.html")));
  EXPECT_TRUE(platform.browsed().empty());
}

}  // namespace
}  // namespace gt::report
