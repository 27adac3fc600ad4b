#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

#include "disk/chores.h"
#include "disk/disk.h"
#include "fakes.h"
#include "base/files.h"
#include "recorder/recorder.h"
#include "base/task.h"
#include "recorder/cut.h"

namespace gt {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using test::ageFile;
using test::at;
using test::FakeClock;
using test::FakePlatform;
using test::LogCapture;
using test::TempDir;
using test::writeAll;

constexpr int64_t GiB = 1LL << 30;

TEST(Disk, SizeLimits) {
  struct Case {
    double gb;
    int64_t bytes;
  } cases[] = {
      {20, 20 * GiB},
      {0.5, 1LL << 29},
      {1e-9, 1},  // truncated toward zero
      {8589934591.0, 8589934591LL * GiB},
      // Beyond 64 bits the limit is the largest count, never a small or
      // negative one.
      {8589934592.0, INT64_MAX},
      {1e300, INT64_MAX},
      {std::numeric_limits<double>::infinity(), INT64_MAX},
      {std::numeric_limits<double>::quiet_NaN(), INT64_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(sizeLimit(c.gb), c.bytes) << c.gb;
}

// A recordings folder with files of chosen sizes and ages.
class Keeper : public ::testing::Test {
 protected:
  void add(const std::string& name, size_t size, int ageMinutes) {
    writeAll(dir.file(name), std::string(size, 'v'));
    ageFile(dir.file(name), minutes(ageMinutes));
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const FileEntry& f : listRecordings(dir.path())) out.push_back(f.name);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The machine's time, as the files' ages are set from it.
  static Time now() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return localTime(ns / 1000000000, static_cast<int32_t>(ns % 1000000000));
  }

  TempDir dir;
  LogCapture log;
};

// Recordings as the program names them; A, B, C, D in that order of start.
const std::string A = "ana 2026-03-01 08-00-00.mkv", B = "ana 2026-03-01 09-00-00.mkv",
                  C = "ana maria 2026-03-01 10-00-00.mkv", D = "bia 2026-03-02 08-00-00.mkv";

TEST_F(Keeper, EmptyRecordingsGoOnceTwoMinutesOld) {
  add(A, 0, 60);
  add(B, 0, 1);   // last changed a minute ago: may still be written
  add(C, 1, 60);  // one byte is not empty
  add("d.txt", 0, 60);  // not a recording
  add("vazio.mkv", 0, 60);  // the person's own, named otherwise
  ASSERT_FALSE(createDirectories(dir.file("sub 2026-03-01 08-00-00.mkv")));
  deleteEmptyRecordings(dir.path(), now());
  EXPECT_EQ(names(), (std::vector<std::string>{B, C}));
  EXPECT_TRUE(fileExists(dir.file("d.txt")));
  EXPECT_TRUE(fileExists(dir.file("vazio.mkv")));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"apagou gravação vazia: " + A}));
  // Exactly two minutes after its last change it goes too.
  // The listing comes in the file system's own order, which differs between
  // file systems: look B up by its name.
  const std::vector<FileEntry> listed = listRecordings(dir.path());
  const auto b = std::find_if(listed.begin(), listed.end(), [](const FileEntry& f) { return f.name == B; });
  ASSERT_NE(b, listed.end());
  const Time changed = b->modified;
  deleteEmptyRecordings(dir.path(), addSeconds(changed, 119));
  EXPECT_EQ(names().size(), 2u);
  deleteEmptyRecordings(dir.path(), addSeconds(changed, 120));
  EXPECT_EQ(names(), (std::vector<std::string>{C}));
}

TEST_F(Keeper, TheOldestGoWhileTheTotalIsOverTheLimit) {
  struct Case {
    const char* name;
    int64_t limit;
    std::vector<std::string> kept;
  } cases[] = {
      {"equal to the limit deletes nothing", 600, {A, B, C}},
      {"one byte over deletes the oldest", 599, {B, C}},
      {"down to the newest", 250, {C}},
      {"the newest stays even alone over the limit", 10, {C}},
  };
  for (const Case& c : cases) {
    for (const std::string& n : names()) ASSERT_FALSE(removeFile(dir.file(n)));
    add(A, 200, 30);
    add(C, 200, 10);
    add(B, 200, 20);
    add("nota.txt", 5000, 40);  // journals and other files are not counted
    // The person's own videos, older than every recording: neither counted
    // nor deleted, whatever their names look like.
    for (const char* own : {"Férias 2019.mkv", "ana 2026-02-30 08-00-00.mkv", "ana 2026-03-01 08-00-00.mkv.bak",
                            " 2026-03-01 08-00-00.mkv", "ana 2026-03-01 8-00-00.mkv", "ana 2026-03-01 24-00-00.mkv"}) {
      add(own, 5000, 90);
    }
    deleteOldestBeyond(dir.path(), c.limit);
    EXPECT_EQ(names(), c.kept) << c.name;
    EXPECT_TRUE(fileExists(dir.file("Férias 2019.mkv"))) << c.name;
    EXPECT_EQ(listFiles(dir.path(), [](const std::string&) { return true; }).size(), c.kept.size() + 7) << c.name;
  }
  EXPECT_TRUE(log.contains("apagou a mais antiga para ficar no limite: " + A));
}

// A cut's copy is left behind when the program ends during a cut: it is
// counted against the limit while it may still be written, and goes once
// it has not changed for 2 minutes.
TEST_F(Keeper, ACutsLeftoverCountsAndGoesOnceTwoMinutesOld) {
  add(A, 200, 30);
  add(B, 200, 20);
  add(B + kCutSuffix, 200, 1);
  add("Férias 2019.mkv.corte", 200, 90);  // not a recording's copy
  deleteOldestBeyond(dir.path(), 450);
  EXPECT_EQ(names(), (std::vector<std::string>{B}));
  deleteCutLeftovers(dir.path(), now());
  EXPECT_TRUE(fileExists(dir.file(B + kCutSuffix)));
  deleteCutLeftovers(dir.path(), addSeconds(now(), 60));
  EXPECT_FALSE(fileExists(dir.file(B + kCutSuffix)));
  EXPECT_TRUE(fileExists(dir.file("Férias 2019.mkv.corte")));
  EXPECT_TRUE(log.contains("apagou a sobra de um corte: " + B + kCutSuffix));
}

TEST_F(Keeper, AFailedDeletionIsLoggedAndTheNextOldestIsTried) {
  add(A, 300, 30);
  add(B, 300, 20);
  add(C, 300, 10);
  int tries = 0;
  deleteOldestBeyond(dir.path(), 400, [&](const std::string& path) {
    ++tries;
    if (path == dir.file(A)) return Error("apagar " + path + ": em uso", 32);
    return removeFile(path);
  });
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{A, C}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"não apagou " + dir.file(A) + ": apagar " + dir.file(A) + ": em uso",
                                                   "apagou a mais antiga para ficar no limite: " + B}));
}

TEST_F(Keeper, AMissingFolderIsLeftAlone) {
  deleteEmptyRecordings(dir.file("não existe"), now());
  deleteOldestBeyond(dir.file("não existe"), 0);
  deleteCutLeftovers(dir.file("não existe"), now());
  EXPECT_TRUE(log.lines().empty());
}

TEST(DiskKeeper, LowSpaceFlagAndThePassEveryFiveMinutes) {
  TempDir dir;
  LogCapture log;
  FakeClock clock{at(2026, 3, 3, 9, 0, 0)};
  FakePlatform platform;
  Settings s = defaultSettings();
  s.Folder = dir.path();
  Control c;
  c.turnOn();
  Recorder recorder(platform, clock, "ffmpeg.exe", s, dir.file("config.json"), c, dir.file("estado.json"),
                    "(desligado)");
  struct Case {
    std::optional<uint64_t> free;
    bool low;
  } cases[] = {
      {kLowSpace, false}, {kLowSpace - 1, true}, {0, true}, {std::nullopt, false}, {uint64_t{1} << 62, false},
  };
  for (const Case& k : cases) {
    checkDisk(recorder, clock.now(), [&](const std::string& folder) {
      EXPECT_EQ(folder, dir.path());
      return k.free;
    });
    EXPECT_EQ(recorder.takeSnapshot().diskFull, k.low) << (k.free ? *k.free : 0);
  }

  // The task: a pass at once, then one every five minutes.
  std::atomic<int> passes{0};
  {
    Task task(clock);
    task.start([&](Task& t) {
      Chores chores(t);
      keepDiskInCheck(chores, recorder, [&](const std::string&) {
        ++passes;
        return std::optional<uint64_t>(uint64_t{1} << 30);
      });
      chores.run();
    });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(clock.runUntilNextWait(), std::optional<Duration>(minutes(5)));
    while (passes.load() < 4) std::this_thread::yield();
  }
  EXPECT_EQ(passes.load(), 4);
  EXPECT_TRUE(recorder.takeSnapshot().diskFull);
}

TEST(DiskKeeper, ANewFolderAndLimitCountFromTheNextPass) {
  TempDir dir;
  LogCapture log;
  FakeClock clock{at(2026, 3, 3, 9, 0, 0)};
  FakePlatform platform;
  Settings s = defaultSettings();
  s.Folder = dir.file("antiga");
  ASSERT_FALSE(createDirectories(s.Folder));
  ASSERT_FALSE(createDirectories(dir.file("nova")));
  for (const char* folder : {"antiga", "nova"}) {
    for (const char* name : {"a 2026-03-01 08-00-00.mkv", "a 2026-03-02 08-00-00.mkv"}) {
      test::writeAll(joinPath(dir.file(folder), name), std::string(1000, 'v'));
    }
    ageFile(joinPath(dir.file(folder), "a 2026-03-01 08-00-00.mkv"), std::chrono::minutes(60));
  }
  Control c;
  c.turnOn();
  Recorder recorder(platform, clock, "ffmpeg.exe", s, dir.file("config.json"), c, dir.file("estado.json"),
                    "(desligado)");
  Settings next = s;
  next.Folder = dir.file("nova");
  next.LimitGB = 1500.0 / 1073741824.0;  // room for one of the two
  ASSERT_FALSE(recorder.ApplySettings(next));
  std::vector<std::string> probed;
  checkDisk(recorder, clock.now(), [&](const std::string& folder) {
    probed.push_back(folder);
    return std::optional<uint64_t>(kLowSpace - 1);
  });
  EXPECT_EQ(probed, std::vector<std::string>{dir.file("nova")});
  EXPECT_EQ(listRecordings(dir.file("nova")).size(), 1u);
  EXPECT_EQ(listRecordings(dir.file("antiga")).size(), 2u);  // the old files stay where they are
  EXPECT_TRUE(recorder.takeSnapshot().diskFull);
}

}  // namespace
}  // namespace gt
