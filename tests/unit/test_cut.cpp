// Where a recording is cut: the time in its name and the length kept before
// a moment.
#include <gtest/gtest.h>

#include <chrono>

#include "fakes.h"
#include "recorder/cut.h"
#include "recorder/pending_cuts.h"

namespace gt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RecordingName, GivesTheLocalTimeOfTheStamp) {
  test::useFixedZone();
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"/g/João Silva 2026-03-04 05-06-07.mkv", true},
      {"C:\\g\\ana 2026-03-04 05-06-07.MKV", true},
      {"ana 2026-03-04 05-06-07.mkv", true},
      {"2026-03-04 05-06-07.mkv", false},            // no user name before it
      {"ana 2026-03-04 05-06-07.mkv.corte", false},  // a half-made copy
      {"ana 2026-13-04 05-06-07.mkv", false},
      {"ana 2026-03-04 25-06-07.mkv", false},
      {"ana 2026-03-04_05-06-07.mkv", false},
      {"ana 2026-03-04 05-06-0x.mkv", false},
      {"aula.mkv", false},
  };
  for (const Case& c : cases) {
    const std::optional<Time> t = recordingNamedAt(c.name);
    EXPECT_EQ(t.has_value(), c.valid) << c.name;
    if (t && c.valid) {
      EXPECT_EQ(formatFileStamp(*t), "2026-03-04 05-06-07") << c.name;
    }
  }
}

TEST(KeepUntil, LeavesOutTheSecondOfTheNameAndOneFrame) {
  test::useFixedZone();
  const Time named = fromLocalCivil(2026, 3, 4, 10, 0, 0);
  // Seen clear 10 s after the named second, at 2 frames per second: the first
  // frame may have come at 10:00:01 and a frame's stamp may run half a frame
  // ahead, so 8.5 s stay.
  EXPECT_EQ(keepUntil(named, addSeconds(named, 10), 2), milliseconds(8500));
  EXPECT_EQ(keepUntil(named, addSeconds(named, 10), 10), milliseconds(8900));
  // Clear only within the named second: nothing of the file may stay.
  EXPECT_LE(keepUntil(named, addNanos(named, 900000000), 2), Duration::zero());
  EXPECT_LE(keepUntil(named, addSeconds(named, -5), 2), Duration::zero());
  // A bad frame rate counts as one frame per second.
  EXPECT_EQ(keepUntil(named, addSeconds(named, 10), 0), seconds(8));
}

TEST(FirstFrameBy, TheFirstFilesNamedSecondUnlessTheClockWasSetBetween) {
  test::useFixedZone();
  const Time start = addNanos(fromLocalCivil(2026, 3, 4, 10, 0, 0), 400000000);  // 10:00:00.4
  struct Case {
    int namedAfter;  // the first file's named second, from 10:00:00
    Duration by;
  } cases[] = {
      {0, milliseconds(600)},  // named in the second the run began
      {2, milliseconds(2600)},
      {-1, kFirstFrameLimit},   // named before the run began: the clock went back
      {-3600, kFirstFrameLimit},
      {600, kFirstFrameLimit},  // named long after: the clock went forward
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstFrameBy(start, fromLocalCivil(2026, 3, 4, 10, 0, 0 + c.namedAfter)), c.by) << c.namedAfter;
  }
}

#ifndef _WIN32
// The hour repeated at the end of daylight saving time (Brazil's rule of
// 2018: at midnight of 18 February, back to 23:00): a run that begins in
// either 23:30 is named "23-30-00", and its first frame came within the
// second after its start.
TEST(FirstFrameBy, EitherOfTheRepeatedHoursGivesTheSameSecond) {
  setenv("TZ", "<-03>3<-02>,M10.3.0/0,M2.3.0/0", 1);
  tzset();
  const std::optional<Time> named = recordingNamedAt("ana 2018-02-17 23-30-00.mkv");
  ASSERT_TRUE(named);
  const int64_t firstHalfPast = 1518917400;  // 2018-02-17 23:30:00 -02, an hour before the second
  for (const int64_t start : {firstHalfPast, firstHalfPast + 3600}) {
    const Time begun = localTime(start, 400000000);
    ASSERT_EQ(formatFileStamp(begun), "2018-02-17 23-30-00");
    EXPECT_EQ(firstFrameBy(begun, *named), milliseconds(600)) << start;
  }
  test::useFixedZone();
}
#endif

TEST(PendingCutsFile, EveryCutComesBackAndOtherLinesAreLeftOut) {
  const std::vector<PendingCut> cuts = {
      {"C:\\Users\\Zé\\Gravador Tavu\\zé 2026-03-04 05-06-07.mkv", milliseconds(8500), true},
      {"/g/ana 2026-03-04 05-21-07.mkv", milliseconds(-1200), false},
  };
  const std::string text = formatPendingCuts(cuts);
  EXPECT_EQ(text, "8500\t1\tC:\\Users\\Zé\\Gravador Tavu\\zé 2026-03-04 05-06-07.mkv\n"
                  "-1200\t0\t/g/ana 2026-03-04 05-21-07.mkv\n");
  EXPECT_EQ(parsePendingCuts(text), cuts);
  // A line cut short by a crash, or of another form, is no cut.
  EXPECT_EQ(parsePendingCuts("8500\t1\t/g/a.mkv\r\n12x\t0\t/g/b.mkv\n100\t2\t/g/c.mkv\n100\t1\t\n100\t1"),
            (std::vector<PendingCut>{{"/g/a.mkv", milliseconds(8500), true}}));
}

// Cuts of files the encoder still writes are in the file at once, and handed
// out only once the run has ended, or at the next start after a crash.
TEST(PendingCutsList, HeldCutsAreWrittenAtOnceAndHandedOutOnlyAfterTheRun) {
  test::TempDir dir;
  const std::string path = dir.file("cortes pendentes.txt");
  PendingCuts cuts(path);
  cuts.add({{"/g/ana 2026-03-04 05-06-07.mkv", milliseconds(900), false}});
  cuts.hold({{"/g/ana 2026-03-04 05-21-07.mkv", milliseconds(8500), false}});
  const std::vector<PendingCut> first = cuts.claim();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].file, "/g/ana 2026-03-04 05-06-07.mkv");
  cuts.settle(first[0], true);
  EXPECT_FALSE(cuts.any()) << "a held cut counts only once the run has ended";
  EXPECT_TRUE(cuts.claim().empty());
  {
    PendingCuts afterACrash(path);
    const std::vector<PendingCut> left = afterACrash.claim();
    EXPECT_EQ(left, (std::vector<PendingCut>{{"/g/ana 2026-03-04 05-21-07.mkv", milliseconds(8500), false}}));
  }
  cuts.release();
  EXPECT_TRUE(cuts.any());
  EXPECT_EQ(cuts.claim().size(), 1u);
}

}  // namespace
}  // namespace gt
