// "--momento <link>": a good link makes one copy through the encoder and
// hands it to the player; every other link writes one log line and neither
// starts the encoder, makes a file nor opens anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/app.h"
#include "app/open_moment.h"
#include "recorder/encoder_runner.h"
#include "base/files.h"
#include "base/log.h"
#include "fakes.h"
#include "recorder/moment.h"
#include "recorder/moment_link.h"
#include "state/json.h"

namespace gt {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// An encoder that writes its last argument (the copy) and exits with status.
class CopyingEncoder final : public ProcessLauncher {
 public:
  class Child final : public ChildProcess {
   public:
    explicit Child(int status) : status_(status) {}
    uint32_t pid() const override { return 1; }
    Error writeInput(std::string_view) override { return Error("sem entrada"); }
    int wait() override { return status_; }
    void kill() override {}

   private:
    int status_;
  };

  Error start(const Command& command, const ProcessIO& io, std::unique_ptr<ChildProcess>& out) override {
    commands.push_back(command);
    if (status == 0 && !command.args.empty()) test::writeAll(command.args.back(), "mp4");
    out = std::make_unique<Child>(status);
    if (io.onExit) io.onExit(status);
    return Error();
  }

  std::vector<Command> commands;
  int status = 0;
};

class OpenMoment : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.file("gravações");
    ASSERT_FALSE(createDirectories(folder));
    settings = dir.file("config.json");
    test::writeAll(settings, "{\"pasta\": " + jsonString(folder) + "}");
    // The moments' folder goes in the test's own temporary folder.
    temp = dir.file("temp");
    ASSERT_FALSE(createDirectories(temp));
    for (const char* v : kTempVariables) {
      const char* was = std::getenv(v);
      saved.emplace_back(v, was == nullptr ? std::nullopt : std::optional<std::string>(was));
      test::setEnv(v, temp);
    }
    // A 15-minute recording whose last write was a minute ago.
    recording = "ana 2027-01-04 09-00-00.mkv";
    const Time now = systemClock().now();
    const Time named = addSeconds(now, -16 * 60);
    const Civil c = civil(named);
    recording = fmt::format("ana {:04}-{:02}-{:02} {:02}-{:02}-{:02}.mkv", c.year, c.month, c.day, c.hour, c.minute,
                            c.second);
    test::writeRecording(joinPath(folder, recording), addSeconds(named, 15 * 60));
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) {
        test::setEnv(name, *value);
      } else {
#ifdef _WIN32
        test::setEnv(name, "");  // removes it
#else
        unsetenv(name.c_str());
#endif
      }
    }
  }

  int open(const std::vector<std::string>& args) {
    return openMoment(args, platform, systemClock(), encoder, "C:\\Gravador\\gravador-tavu-ffmpeg.exe", settings);
  }
  int open(const std::string& link) { return open(std::vector<std::string>{link}); }

  std::vector<std::string> moments() { return listFileNames(momentsFolder()); }

  test::TempDir dir;
  test::FakePlatform platform;
  CopyingEncoder encoder;
  test::LogCapture log;
  std::string folder, settings, temp, recording;
  static constexpr const char* kTempVariables[] = {"TMPDIR", "TMP", "TEMP"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(OpenMoment, CopiesFromTheSecondAndOpensTheCopy) {
  ASSERT_EQ(open(momentLink(recording, 100)), 0);
  ASSERT_EQ(encoder.commands.size(), 1u);
  const Command& c = encoder.commands[0];
  EXPECT_EQ(c.program, "C:\\Gravador\\gravador-tavu-ffmpeg.exe");
  EXPECT_TRUE(c.hidden);
  const std::string copy = joinPath(momentsFolder(), momentCopyName(recording, 100));
  const std::vector<std::string> expected = {
      "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-ss", "100", "-f", "matroska", "-protocol_whitelist",
      "file", "-i", joinPath(folder, recording), "-map", "0", "-c", "copy", "-f", "mp4", copy + kMomentPartSuffix};
  EXPECT_EQ(c.args, expected);
  EXPECT_EQ(platform.browsed(), std::vector<std::string>{copy});
  EXPECT_EQ(moments(), std::vector<std::string>{momentCopyName(recording, 100)});
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(OpenMoment, HostileOrWrongLinksWriteOneLineAndDoNothingElse) {
  test::writeAll(joinPath(folder, "Férias 2019.mkv"), "mkv");
  test::writeAll(dir.file("ana 2027-01-04 09-00-00.mkv"), "mkv");  // beside the folder, not in it
  ASSERT_FALSE(createDirectories(joinPath(folder, "sub")));
  test::writeAll(joinPath(joinPath(folder, "sub"), recording), "mkv");
  const std::vector<std::vector<std::string>> cases = {
      {momentLink("..%2F" + recording, 1)},
      {"gravador-tavu:..%2F" + recording.substr(0, 4) + "?t=1"},
      {momentLink("Férias 2019.mkv", 1)},
      {"gravador-tavu:..%5Cana%202027-01-04%2009-00-00.mkv?t=1"},
      {"gravador-tavu:sub%5C" + recording + "?t=1"},
      {momentLink("ana 2027-01-04 09-00-00.mkv", 1)},  // not in the folder
      {momentLink("bia 2027-01-04 09-00-00.mkv", 1)},  // no such file
      {momentLink(recording, 15 * 60 + 2)},             // after its end
      {momentLink(recording, 1) + "0000000"},           // huge
      {"gravador-tavu:" + recording + "?t=-5"},
      {"gravador-tavu:" + std::string(5000, 'a')},
      {momentLink(recording, 1), "--relatorio"},        // something more on the command line
      {},
  };
  for (const auto& args : cases) {
    const size_t before = log.lines().size();
    EXPECT_EQ(open(args), 1) << (args.empty() ? "" : args[0]);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), before + 1) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(lines.back().rfind("link recusado: ", 0), 0u) << lines.back();
  }
  EXPECT_TRUE(encoder.commands.empty());
  EXPECT_TRUE(platform.browsed().empty());
  EXPECT_FALSE(isFolder(momentsFolder()));
}

TEST_F(OpenMoment, AnotherCopyUnderWayMakesNothing) {
  platform.momentFree = false;
  EXPECT_EQ(open(momentLink(recording, 100)), 1);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"link recusado: outra cópia de um momento está sendo feita"});
  EXPECT_TRUE(encoder.commands.empty());
  EXPECT_TRUE(platform.browsed().empty());
}

TEST_F(OpenMoment, AFailedCopyLeavesNothingAndOpensNothing) {
  encoder.status = 1;
  EXPECT_EQ(open(momentLink(recording, 100)), 1);
  EXPECT_TRUE(platform.browsed().empty());
  EXPECT_TRUE(moments().empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("não fez a cópia de " + recording + " a partir de 100 s: exit status 1", 0), 0u)
      << log.lines()[0];
}

TEST_F(OpenMoment, CopiesOlderThanADayGoAndYoungerOnesStay) {
  ASSERT_FALSE(createDirectories(momentsFolder()));
  const std::string old = joinPath(momentsFolder(), "ana 2027-01-02 09-00-00 aos 00-10.mp4");
  const std::string young = joinPath(momentsFolder(), "ana 2027-01-03 09-00-00 aos 00-10.mp4");
  const std::string half = joinPath(momentsFolder(), "ana 2027-01-02 10-00-00 aos 00-10.mp4.parcial");
  test::writeAll(old, "mp4");
  test::writeAll(young, "mp4");
  test::writeAll(half, "mp4");
  test::ageFile(old, std::chrono::hours(24) + minutes(1));
  test::ageFile(half, std::chrono::hours(30));
  test::ageFile(young, std::chrono::hours(23));
  ASSERT_EQ(open(momentLink(recording, 0)), 0);
  EXPECT_FALSE(fileExists(old));
  EXPECT_FALSE(fileExists(half));
  EXPECT_TRUE(fileExists(young));
}

// The program started by a click, beside a running copy: no single-instance
// lock, no tray, no state file; the encoder beside the program copies.
TEST_F(OpenMoment, TheProgramStartedWithALinkRunsBesideARunningCopy) {
  class NoRuns final : public EncoderRunner {
   public:
    RunOutcome runFFmpeg(RunHost&, const EncoderJob&) override {
      ++runs;
      return RunOutcome{};
    }
    std::string findMicrophone(const std::string&, const std::string&) override { return ""; }
    std::vector<audioDevice> listMicrophones(const std::string&) override { return {}; }
    Error cutRecording(const std::string&, const std::string&, Duration) override { return Error(); }
    int runs = 0;
  } runner;
  const std::string data = dir.file("Dados Locais");
  ASSERT_FALSE(createDirectories(joinPath(data, "GravadorTavu")));
  test::writeAll(joinPath(joinPath(data, "GravadorTavu"), "config.json"), test::readAll(settings));
  test::setEnv("LOCALAPPDATA", data);
  platform.instanceFree = false;  // a copy of the program runs
  int status = -1;
  {
    App app(platform, systemClock(), runner, &encoder);
    status = app.run({"gravador-tavu.exe", "--momento", momentLink(recording, 60)});
  }
  closeLog();
  test::setEnv("LOCALAPPDATA", "");
  EXPECT_EQ(status, 0);
  ASSERT_EQ(encoder.commands.size(), 1u);
  EXPECT_EQ(encoder.commands[0].program, joinPath(platform.exeDir, kEncoderName));
  EXPECT_EQ(platform.browsed(), std::vector<std::string>{joinPath(momentsFolder(), momentCopyName(recording, 60))});
  EXPECT_EQ(platform.trayRuns, 0);
  EXPECT_EQ(runner.runs, 0);
  EXPECT_FALSE(fileExists(joinPath(joinPath(data, "GravadorTavu"), "estado.json")));
}

TEST_F(OpenMoment, TheSameMomentAgainReplacesItsCopy) {
  ASSERT_EQ(open(momentLink(recording, 100)), 0);
  ASSERT_EQ(open(momentLink(recording, 100)), 0);
  EXPECT_EQ(moments(), std::vector<std::string>{momentCopyName(recording, 100)});
  ASSERT_EQ(platform.browsed().size(), 2u);
  EXPECT_EQ(platform.browsed()[0], platform.browsed()[1]);
}

}  // namespace
}  // namespace gt
