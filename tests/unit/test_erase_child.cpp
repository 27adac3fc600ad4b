// Erasing the recordings of a range with real children: the stand-in encoder
// makes the cut copies, or fails to.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/files.h"
#include "fake_encoder_path.h"
#include "fakes.h"
#include "recorder/cut.h"
#include "recorder/erase.h"
#include "app/erase.h"
#include "app/erase_job.h"
#include "base/days.h"
#include "report/search_index.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#endif

namespace gt {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

class EraseRecordings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"GT_FAKE_ARGS_FILE", "GT_FAKE_STDERR", "GT_FAKE_FLOOD", "GT_FAKE_EXIT", "GT_FAKE_Q",
                          "GT_FAKE_MKV", "GT_FAKE_DEVICES", "GT_FAKE_HANG"}) {
      test::setEnv(v, "");
    }
  }
  void TearDown() override { SetUp(); }

  // A recording of user begun `began` before now and last written `ended`
  // before now, as the folder would hold it.
  std::string recording(const std::string& user, Duration began, Duration ended) {
    const Time start = addNanos(now, -began.count());
    const std::string path = dir.file(user + " " + formatFileStamp(start) + ".mkv");
    test::writeAll(path, "frames of " + formatClock(start));
    test::ageFile(path, ended);
    return path;
  }

  test::TempDir dir;
  // The files' times are the machine's: the range is set against its clock.
  const Time now = systemClock().now();
};

// The range is the last 15 minutes: what ended before it stays, what began in
// it goes, what runs into it is cut, and another user's files are not looked at.
TEST_F(EraseRecordings, ARangeOverSeveralFilesRemovesCutsAndLeaves) {
  const std::string ended = recording("ana", minutes(40), minutes(25));
  const std::string spans = recording("ana", minutes(25), minutes(10));
  const std::string inside = recording("ana", minutes(10), minutes(2));
  const std::string running = recording("ana", minutes(2), seconds(0));
  const std::string other = recording("bia", minutes(10), minutes(2));
  const std::string otherText = test::readAll(other), endedText = test::readAll(ended);
  test::setEnv("GT_FAKE_MKV", "once");
  const Time from = addSeconds(now, -15 * 60);
  const RecordingsErased r =
      eraseRecordings(systemLauncher(), systemClock(), test::fakeEncoderPath(), dir.path(), "ana", from, now, 1);
  ASSERT_FALSE(r.error) << r.error.message();
  EXPECT_EQ(r.removed, 2);
  EXPECT_EQ(r.cut, 1);
  EXPECT_EQ(test::readAll(ended), endedText);
  EXPECT_NE(test::readAll(spans).rfind("frames of", 0), 0u) << "the cut copy replaced it";
  EXPECT_FALSE(fileExists(inside));
  EXPECT_FALSE(fileExists(running));
  EXPECT_EQ(test::readAll(other), otherText);
  EXPECT_FALSE(fileExists(spans + kCutSuffix));
}

// Only the user's own files of the range: "ana maria" is not "ana", and a
// file named after the range (the clock was set back since it was written)
// is not of the range, nor a file of another form.
TEST_F(EraseRecordings, OnlyThisUsersRecordingsNamedInTheRangeGo) {
  const std::string inside = recording("ana", minutes(10), minutes(2));
  const std::vector<std::string> kept = {
      recording("ana maria", minutes(10), minutes(2)),
      recording("ana", -std::chrono::hours(2), minutes(1)),
      dir.file("ana " + formatFileStamp(addSeconds(now, -300)) + ".mkv.txt"),
      dir.file("ana.mkv"),
  };
  test::writeAll(kept[2], "notas");
  test::writeAll(kept[3], "férias");
  const RecordingsErased r = eraseRecordings(systemLauncher(), systemClock(), test::fakeEncoderPath(), dir.path(), "ana",
                                             addSeconds(now, -15 * 60), now, 1);
  ASSERT_FALSE(r.error) << r.error.message();
  EXPECT_EQ(r.removed, 1);
  EXPECT_FALSE(fileExists(inside));
  for (const std::string& path : kept) EXPECT_TRUE(fileExists(path)) << path;
}

// Whether an older recording ran into the range is read from its content,
// not from its last change: one touched since (copied back from a backup,
// say) is left byte for byte, and one whose last change is older than its
// content says is still cut.
TEST_F(EraseRecordings, AnOlderRecordingsOwnLengthDecides) {
  const std::string touched = recording("ana", minutes(40), seconds(0));
  test::writeAll(touched, test::matroskaBytes(10 * 60 * 1000.0, {}));  // 10 minutes: ended 30 minutes ago
  const std::string restored = recording("ana", minutes(25), minutes(20));
  test::writeAll(restored, test::matroskaBytes(20 * 60 * 1000.0, {}));  // 20 minutes: into the range
  test::ageFile(restored, minutes(20));
  const std::string touchedBytes = test::readAll(touched), restoredBytes = test::readAll(restored);
  test::setEnv("GT_FAKE_MKV", "once");
  const RecordingsErased r = eraseRecordings(systemLauncher(), systemClock(), test::fakeEncoderPath(), dir.path(), "ana",
                                             addSeconds(now, -15 * 60), now, 1);
  ASSERT_FALSE(r.error) << r.error.message();
  EXPECT_EQ(r.cut, 1);
  EXPECT_EQ(r.removed, 0);
  EXPECT_EQ(test::readAll(touched), touchedBytes);
  EXPECT_NE(test::readAll(restored), restoredBytes);
}

// An erase after the folder was changed takes the files of the range in the
// folder left too; one that cannot be opened is a failure, not success.
TEST_F(EraseRecordings, EveryFolderOfTheJobIsErasedAndAMissingOneFails) {
  const std::string old = dir.file("antiga");
  ASSERT_FALSE(createDirectories(old));
  const Time start = addSeconds(now, -10 * 60);
  const std::string inOld = joinPath(old, "ana " + formatFileStamp(start) + ".mkv");
  test::writeAll(inOld, "frames");
  test::writeAll(joinPath(old, "ana " + today(now) + " atividade.txt"), formatClock(start) + "\tmsedge\tBanco\n");
  const std::string inNew = recording("ana", minutes(5), minutes(1));
  EraseJob job{EraseChoice::Last15Minutes, addSeconds(now, -15 * 60), now, "ana", {dir.path(), old}};
  // The search's index of the range's days goes too; others' stay.
  test::setEnv("LOCALAPPDATA", dir.file("dados"));
  const std::string index = report::searchIndexFolder();
  ASSERT_FALSE(createDirectories(index));
  const std::vector<std::string> erasedIndexes = {report::dayIndexPath(index, "ana", today(job.from)),
                                                  report::dayIndexPath(index, "ana", today(job.to))};
  const std::vector<std::string> keptIndexes = {report::dayIndexPath(index, "ana", addDays(today(job.from), -1)),
                                                report::dayIndexPath(index, "bia", today(job.to))};
  for (const auto* paths : {&erasedIndexes, &keptIndexes}) {
    for (const std::string& p : *paths) test::writeAll(p, "Banco");
  }
  ErasedFiles r = eraseJobFiles(job, &systemLauncher(), systemClock(), test::fakeEncoderPath());
  test::setEnv("LOCALAPPDATA", "");
  for (const std::string& p : erasedIndexes) EXPECT_FALSE(fileExists(p)) << p;
  for (const std::string& p : keptIndexes) EXPECT_TRUE(fileExists(p)) << p;
  ASSERT_FALSE(r.recordings.error) << r.recordings.error.message();
  ASSERT_FALSE(r.journals) << r.journals.message();
  EXPECT_EQ(r.recordings.removed, 2);
  EXPECT_FALSE(fileExists(inOld));
  EXPECT_FALSE(fileExists(inNew));
  EXPECT_EQ(test::readAll(joinPath(old, "ana " + today(now) + " atividade.txt")).find("Banco"), std::string::npos);

  job.folders.push_back(dir.file("levada"));
  r = eraseJobFiles(job, &systemLauncher(), systemClock(), test::fakeEncoderPath());
  ASSERT_TRUE(r.journals);
  EXPECT_NE(r.journals.message().find(dir.file("levada")), std::string::npos) << r.journals.message();
}

#ifndef _WIN32
// An erase killed in the middle (here while a cut's encoder runs) leaves its
// intent; the next start finishes the whole job and removes it.
TEST_F(EraseRecordings, AnEraseKilledMidwayIsFinishedAtTheNextStart) {
  const std::string spans = recording("ana", minutes(25), minutes(10));
  const std::string inside = recording("ana", minutes(10), minutes(2));
  const std::string journal = dir.file("ana " + today(now) + " atividade.txt");
  test::writeAll(journal, formatClock(addSeconds(now, -300)) + "\tmsedge\tBanco\n");
  const std::string intent = dir.file("apagando.json"), started = dir.file("corte começou");
  const EraseJob job{EraseChoice::Last15Minutes, addSeconds(now, -15 * 60), now, "ana", {dir.path()}};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // the cut's encoder is killed with it
    test::setEnv("GT_FAKE_ARGS_FILE", started);
    test::setEnv("GT_FAKE_HANG", "1");
    if (writeFileAtomic(intent, eraseJobText(job))) _exit(2);
    (void)eraseJobFiles(job, &systemLauncher(), systemClock(), test::fakeEncoderPath());
    _exit(0);
  }
  for (int i = 0; i < 500 && !fileExists(started); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fileExists(started));
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fileExists(intent));
  ASSERT_TRUE(fileExists(inside));  // the cuts come first: nothing gone yet

  test::LogCapture log;
  test::setEnv("GT_FAKE_MKV", "once");
  finishInterruptedErase(intent, &systemLauncher(), systemClock(), test::fakeEncoderPath(), nullptr);
  EXPECT_FALSE(fileExists(intent));
  EXPECT_FALSE(fileExists(inside));
  EXPECT_NE(test::readAll(spans).rfind("frames of", 0), 0u) << "cut back";
  EXPECT_EQ(test::readAll(journal).find("Banco"), std::string::npos);
  EXPECT_TRUE(log.contains("terminado o que a pessoa pediu para apagar"));
  // Nothing left: a start after that does nothing.
  finishInterruptedErase(intent, &systemLauncher(), systemClock(), test::fakeEncoderPath(), nullptr);
}
#endif

// A recording begun less than the margin before the range keeps nothing.
TEST_F(EraseRecordings, AFileBegunWithinTheMarginBeforeTheRangeGoesWhole) {
  const std::string spans = recording("ana", seconds(15 * 60 + 1), seconds(5));
  const RecordingsErased r = eraseRecordings(systemLauncher(), systemClock(), test::fakeEncoderPath(), dir.path(), "ana",
                                             addSeconds(now, -15 * 60), now, 1);
  ASSERT_FALSE(r.error) << r.error.message();
  EXPECT_EQ(r.removed, 1);
  EXPECT_FALSE(fileExists(spans));
}

// The cut fails (another program holds the file, say): that file stays as it
// was and the error names it; the files wholly inside still go.
TEST_F(EraseRecordings, AFailedCutLeavesThatFileWholeAndSaysWhich) {
  const std::string spans = recording("ana", minutes(25), minutes(10));
  const std::string inside = recording("ana", minutes(10), minutes(2));
  const std::string spansText = test::readAll(spans);
  test::setEnv("GT_FAKE_STDERR", "Permission denied");
  test::setEnv("GT_FAKE_EXIT", "1");
  const RecordingsErased r = eraseRecordings(systemLauncher(), systemClock(), test::fakeEncoderPath(), dir.path(), "ana",
                                             addSeconds(now, -15 * 60), now, 1);
  ASSERT_TRUE(r.error);
  EXPECT_NE(r.error.message().find(spans.substr(dir.path().size() + 1)), std::string::npos) << r.error.message();
  EXPECT_NE(r.error.message().find("Permission denied"), std::string::npos);
  EXPECT_EQ(test::readAll(spans), spansText);
  EXPECT_FALSE(fileExists(spans + kCutSuffix));
  EXPECT_FALSE(fileExists(inside));
  EXPECT_EQ(r.cut, 0);
  EXPECT_EQ(r.removed, 1);
}

}  // namespace
}  // namespace gt
