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

TEST_F(Keeper, EmptyRecordingsGoOnceTwoMinutesOld) {
  add("a.mkv", 0, 60);
  add("b.mkv", 0, 1);  // last changed a minute ago: may still be written
  add("c.mkv", 1, 60);  // one byte is not empty
  add("d.txt", 0, 60);  // not a recording
  ASSERT_FALSE(createDirectories(dir.file("sub.mkv")));
  deleteEmptyRecordings(dir.path(), now());
  EXPECT_EQ(names(), (std::vector<std::string>{"b.mkv", "c.mkv"}));
  EXPECT_TRUE(fileExists(dir.file("d.txt")));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"apagou gravação vazia: a.mkv"}));
  // Exactly two minutes after its last change it goes too.
  // The listing comes in the file system's own order, which differs between
  // file systems: look b.mkv up by its name.
  const std::vector<FileEntry> listed = listRecordings(dir.path());
  const auto b = std::find_if(listed.begin(), listed.end(), [](const FileEntry& f) { return f.name == "b.mkv"; });
  ASSERT_NE(b, listed.end());
  const Time changed = b->modified;
  deleteEmptyRecordings(dir.path(), addSeconds(changed, 119));
  EXPECT_EQ(names().size(), 2u);
  deleteEmptyRecordings(dir.path(), addSeconds(changed, 120));
  EXPECT_EQ(names(), (std::vector<std::string>{"c.mkv"}));
}

TEST_F(Keeper, TheOldestGoWhileTheTotalIsOverTheLimit) {
  struct Case {
    const char* name;
    int64_t limit;
    std::vector<std::string> kept;
  } cases[] = {
      {"equal to the limit deletes nothing", 600, {"1.mkv", "2.mkv", "3.mkv"}},
      {"one byte over deletes the oldest", 599, {"2.mkv", "3.mkv"}},
      {"down to the newest", 250, {"3.mkv"}},
      {"the newest stays even alone over the limit", 10, {"3.mkv"}},
  };
  for (const Case& c : cases) {
    for (const std::string& n : names()) ASSERT_FALSE(removeFile(dir.file(n)));
    add("1.mkv", 200, 30);
    add("3.mkv", 200, 10);
    add("2.mkv", 200, 20);
    add("nota.txt", 5000, 40);  // journals and other files are not counted
    deleteOldestBeyond(dir.path(), c.limit);
    EXPECT_EQ(names(), c.kept) << c.name;
  }
  EXPECT_TRUE(log.contains("apagou a mais antiga para ficar no limite: 1.mkv"));
}

TEST_F(Keeper, AFailedDeletionIsLoggedAndTheNextOldestIsTried) {
  add("velha.mkv", 300, 30);
  add("media.mkv", 300, 20);
  add("nova.mkv", 300, 10);
  int tries = 0;
  deleteOldestBeyond(dir.path(), 400, [&](const std::string& path) {
    ++tries;
    if (path == dir.file("velha.mkv")) return Error("apagar " + path + ": em uso", 32);
    return removeFile(path);
  });
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"nova.mkv", "velha.mkv"}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "não apagou " + dir.file("velha.mkv") + ": apagar " + dir.file("velha.mkv") + ": em uso",
                             "apagou a mais antiga para ficar no limite: media.mkv"}));
}

TEST_F(Keeper, AMissingFolderIsLeftAlone) {
  deleteEmptyRecordings(dir.file("não existe"), now());
  deleteOldestBeyond(dir.file("não existe"), 0);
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
